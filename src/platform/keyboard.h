#pragma once
// The keyboard and its controller as a PC/XT sees them: set-1 make and break
// codes (0xE0 before the grey keys), typematic repeat of the last key pressed,
// a 16-byte buffer inside the keyboard (0xFF on overrun), and the data port
// 0x60 whose byte is held until the program acknowledges it through port 0x61.
//
// Beside the codes travels what the player's keyboard layout typed, for the
// BIOS's own keyboard handler only: port 0x60 shows the same positional codes
// on every layout.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kestrane {

// A physical key: its set-1 make code, with 0xE0 in the high byte for the
// grey keys that send the prefix.
using KeyCode = std::uint16_t;
constexpr KeyCode kExtended = 0xE000;

// What the layout typed with a key press.
struct LayoutText {
  enum class Kind : std::uint8_t {
    kTable,    // unknown (scripts, Ctrl and Alt combinations): the BIOS's US table decides
    kChar,     // the character `ch`, in CP437 (0 for one that CP437 lacks)
    kNothing,  // no text: a dead key, or a character still being composed
  };
  Kind kind = Kind::kTable;
  std::uint8_t ch = 0;
};

class Keyboard {
 public:
  static constexpr Micros kRepeatDelay = 500000;
  static constexpr Micros kRepeatPeriod = 91743;  // 10.9 a second
  static constexpr std::size_t kBufferSize = 16;

  // Host side.
  // A held key repeats with the text of its press.
  void Press(KeyCode key, Micros now, LayoutText text = {});
  void Release(KeyCode key, Micros now);
  void ReleaseAll(Micros now);
  bool IsHeld(KeyCode key) const;
  // A character the layout typed with no key press of its own (a composed
  // one): it follows the last code still on its way to the program, so it
  // keeps its place among the keys. False when no code is on its way.
  bool AddText(std::uint8_t ch);

  // Sends the repeats that have fallen due by `now`.
  void Update(Micros now);
  // When the next repeat falls due, or -1.
  Micros NextEvent() const;

  // Controller side: a byte waits in port 0x60 (IRQ 1 wants service).
  bool IrqPending();
  std::uint8_t ReadData();  // port 0x60
  // Port 0x61 bit 7 going high acknowledges the byte in port 0x60.
  void WriteControl(std::uint8_t value);
  std::uint8_t control() const { return control_; }
  // The layout's text with the byte in port 0x60 (until it is acknowledged),
  // and the composed characters that follow that byte.
  LayoutText LatchedText() const { return latched_ ? data_.text : LayoutText{}; }
  std::string_view LatchedAfter() const {
    return latched_ ? std::string_view(data_.after) : std::string_view();
  }

 private:
  struct Code {
    std::uint8_t byte = 0;
    LayoutText text;    // with a make code
    std::string after;  // composed characters typed after this code
  };
  void Send(KeyCode key, bool breakCode, LayoutText text);
  void Queue(std::uint8_t byte, LayoutText text);
  void Latch();

  std::deque<Code> buffer_;
  bool latched_ = false;    // a byte sits in port 0x60, not yet acknowledged
  bool irqRaised_ = false;  // the latched byte's IRQ has been signalled
  Code data_;
  std::uint8_t control_ = 0;
  std::array<bool, 512> held_{};  // index: make code, +256 for extended
  KeyCode repeatKey_ = 0;
  LayoutText repeatText_;
  Micros nextRepeat_ = -1;
};

}  // namespace kestrane
