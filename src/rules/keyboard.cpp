#include "rules/keyboard.h"

#include "link/com.h"
#include "platform/pc.h"
#include "render/message.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kKeyboardVector = 9;
Vector g_savedKeyboard{};

// The state byte of the keys that are only held (not queued), or null.
std::uint8_t* HeldKey(std::uint8_t code) {
  switch (code) {
    case kScanAlt: return &KeyState.KeyAlt;
    case kScanCtrl: return &KeyState.KeyCtrl;
    case kScanLeftShift: return &KeyState.KeyLeftShift;
    case kScanRightShift: return &KeyState.KeyRightShift;
    default: break;
  }
  if (code >= kScanFirstTabled && code <= kScanLastTabled) {
    return &(KeyState.*KeyScanTable[code - kScanFirstTabled]);
  }
  return nullptr;
}

void HandleScanCode(std::uint8_t code) {
  if (code == 0xFF) return;  // the keyboard's buffer overran
  if (code & 0x80) {
    const auto key = static_cast<std::uint8_t>(code & 0x7F);
    if (key == kScanEsc) {
      KeyState.KeyEsc = 0;
    } else if (std::uint8_t* state = HeldKey(key)) {
      *state = 0;
    }
    return;  // other releases, the 0xE0/0xE1 prefixes among them
  }
  if (std::uint8_t* state = HeldKey(code)) {
    *state = 1;
    return;
  }
  if (code == kScanEsc) KeyState.KeyEsc = 1;  // held, and queued as 27 too
  std::uint8_t index = code;
  if (KeyState.KeyLeftShift || KeyState.KeyRightShift) index |= 64;
  // No full test: a sixteenth unread entry makes the ring read as empty.
  TypedKeys.Bytes[TypedKeys.Write] = KeyCharTable[index];
  TypedKeys.Write = static_cast<std::uint8_t>((TypedKeys.Write + 1) % kTypedKeysSize);
}

}  // namespace

void KeyboardInterrupt(Pc& pc, void*) {
  const std::uint8_t code = pc.In(Pc::kKeyboardData);
  const std::uint8_t control = pc.In(Pc::kSystemControl);
  pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(control | 0x80));
  pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(control & 0x7F));
  HandleScanCode(code);
  pc.Out(Pc::kPicCommand, 0x20);
}

void InstallKeyboard(Pc& pc) {
  g_savedKeyboard = pc.GetVector(kKeyboardVector);
  pc.Cli();
  pc.SetVector(kKeyboardVector, {&KeyboardInterrupt, nullptr});
  pc.Sti();
  KeyState = {};
  TypedKeys.Bytes = {};
  TypedKeys.Read = 0;  // the write index keeps its place
}

void RemoveKeyboard(Pc& pc) {
  pc.Cli();
  pc.SetVector(kKeyboardVector, g_savedKeyboard);
  pc.Sti();
}

void SendTypedKey(Pc& pc, Com& com) {
  if (TypedKeys.Read == TypedKeys.Write) return;
  const std::uint8_t byte = TypedKeys.Bytes[TypedKeys.Read];
  TypedKeys.Read = static_cast<std::uint8_t>((TypedKeys.Read + 1) % kTypedKeysSize);
  if (byte == 0) return;
  QueueChar(byte);
  ComTransmit(pc, com, byte);
}

}  // namespace kestrane
