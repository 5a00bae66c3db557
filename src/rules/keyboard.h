#pragma once
// The battle's own keyboard handler: one held/released byte per flying key,
// every other key turned into a character for the chat queue.
#include <array>
#include <cstdint>

#include "state/battle_state.h"
#include "state/keys.h"

namespace kestrane {

class Pc;
struct Com;

// Scan codes the handler knows by name.
constexpr std::uint8_t kScanEsc = 1;
constexpr std::uint8_t kScanCtrl = 29;
constexpr std::uint8_t kScanLeftShift = 42;
constexpr std::uint8_t kScanRightShift = 54;
constexpr std::uint8_t kScanAlt = 56;
constexpr std::uint8_t kScanFirstTabled = 59;  // F1
constexpr std::uint8_t kScanLastTabled = 81;   // PgDn

// The state byte of each scan code 59..81.
// clang-format off
inline constexpr std::array<std::uint8_t KeyStateRecord::*, 23> kKeyScanTable = {
    &KeyStateRecord::KeyFront,     // 59 F1
    &KeyStateRecord::KeyRear,      // 60 F2
    &KeyStateRecord::KeyLeftView,  // 61 F3
    &KeyStateRecord::KeyRightView, // 62 F4
    &KeyStateRecord::KeyF5,        // 63
    &KeyStateRecord::KeyF6,        // 64
    &KeyStateRecord::KeyF7,        // 65
    &KeyStateRecord::KeyF8,        // 66
    &KeyStateRecord::KeySlower,    // 67 F9
    &KeyStateRecord::KeyFaster,    // 68 F10
    &KeyStateRecord::KeySlower,    // 69 NumLock
    &KeyStateRecord::KeyFaster,    // 70 ScrollLock
    &KeyStateRecord::KeyFront,     // 71 Home
    &KeyStateRecord::KeyUp,        // 72 Up
    &KeyStateRecord::KeyFaster,    // 73 PgUp
    &KeyStateRecord::KeyFront,     // 74 keypad minus
    &KeyStateRecord::KeyLeft,      // 75 Left
    &KeyStateRecord::KeyFront,     // 76 keypad 5
    &KeyStateRecord::KeyRight,     // 77 Right
    &KeyStateRecord::KeyFront,     // 78 keypad plus
    &KeyStateRecord::KeyFront,     // 79 End
    &KeyStateRecord::KeyDown,      // 80 Down
    &KeyStateRecord::KeySlower,    // 81 PgDn
};
// clang-format on

// Characters by scan code: 0..63 unshifted, 64..127 shifted; 0 = none.
inline constexpr std::array<std::uint8_t, 128> kKeyCharTable = [] {
  std::array<std::uint8_t, 128> t{};
  auto put = [&t](int code, const char* plain, const char* shifted) {
    for (int i = 0; plain[i] != 0; ++i) {
      t[static_cast<std::size_t>(code + i)] = static_cast<std::uint8_t>(plain[i]);
      t[static_cast<std::size_t>(code + i + 64)] = static_cast<std::uint8_t>(shifted[i]);
    }
  };
  put(1, "\x1b", "\x1b");
  put(2, "1234567890-=", "!\"\x9c$%^&*()_+");
  put(14, "\b\t", "\b\t");
  put(16, "qwertyuiop[]", "QWERTYUIOP{}");
  put(28, "\r", "\r");
  put(30, "asdfghjkl;'", "ASDFGHJKL:@");
  put(41, "#", "~");
  put(43, "\\", "|");
  put(44, "zxcvbnm,./", "ZXCVBNM<>?");
  t[55] = '*';
  put(57, " ", " ");
  return t;
}();

// Hooks the battle's handler into the keyboard interrupt (vector 9), bound
// to the battle's KeyState and TypedKeys, clearing the key states and the
// queue; RemoveKeyboard puts the saved vector back.
void InstallKeyboard(Pc& pc, Battle& b);
void RemoveKeyboard(Pc& pc, Battle& b);
// The handler: one scan code from port 0x60 per interrupt; `context` is the
// Battle.
void KeyboardInterrupt(Pc& pc, void* context);
// Once a frame: at most one queued entry; a character is echoed and sent.
void SendTypedKey(Pc& pc, Com& com, Battle& b);

}  // namespace kestrane
