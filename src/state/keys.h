#pragma once
// What the battle's keyboard handler leaves for the frame loop: the held state
// of every flying key, and the queue of typed characters for the chat.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrane {

// 1 while the key is held. The F5..F8 bytes are kept but nothing reads them.
struct KeyStateRecord {
  std::uint8_t KeyEsc, KeyLeftShift, KeyRightShift, KeyAlt, KeyCtrl;
  std::uint8_t KeySlower, KeyFaster, KeyUp, KeyDown, KeyLeft, KeyRight;
  std::uint8_t KeyFront, KeyRear, KeyLeftView, KeyRightView;
  std::uint8_t KeyF5, KeyF6, KeyF7, KeyF8;
};

// The chat queue: written by the handler, read by the frame loop.
constexpr std::size_t kTypedKeysSize = 16;
struct TypedKeysRecord {
  std::array<std::uint8_t, kTypedKeysSize> Bytes;
  std::uint8_t Read, Write;
};

}  // namespace kestrane
