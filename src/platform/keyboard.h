#pragma once
// The keyboard and its controller as a PC/XT sees them: set-1 make and break
// codes (0xE0 before the grey keys), typematic repeat of the last key pressed,
// a 16-byte buffer inside the keyboard (0xFF on overrun), and the data port
// 0x60 whose byte is held until the program acknowledges it through port 0x61.
#include <array>
#include <cstdint>
#include <deque>

#include "platform/clock.h"

namespace kestrane {

// A physical key: its set-1 make code, with 0xE0 in the high byte for the
// grey keys that send the prefix.
using KeyCode = std::uint16_t;
constexpr KeyCode kExtended = 0xE000;

class Keyboard {
 public:
  static constexpr Micros kRepeatDelay = 500000;
  static constexpr Micros kRepeatPeriod = 91743;  // 10.9 a second
  static constexpr std::size_t kBufferSize = 16;

  // Host side.
  void Press(KeyCode key, Micros now);
  void Release(KeyCode key, Micros now);
  void ReleaseAll(Micros now);
  bool IsHeld(KeyCode key) const;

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

 private:
  void Send(KeyCode key, bool breakCode);
  void Queue(std::uint8_t byte);
  void Latch();

  std::deque<std::uint8_t> buffer_;
  bool latched_ = false;    // a byte sits in port 0x60, not yet acknowledged
  bool irqRaised_ = false;  // the latched byte's IRQ has been signalled
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  std::array<bool, 512> held_{};  // index: make code, +256 for extended
  KeyCode repeatKey_ = 0;
  Micros nextRepeat_ = -1;
};

}  // namespace kestrane
