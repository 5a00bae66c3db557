#include "rules/keyboard.h"

#include "link/com.h"
#include "platform/pc.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kKeyboardVector = 9;

// The state byte of the keys that are only held (not queued), or null.
std::uint8_t* HeldKey(KeyStateRecord& keys, std::uint8_t code) {
  switch (code) {
    case kScanAlt:
      return &keys.KeyAlt;
    case kScanCtrl:
      return &keys.KeyCtrl;
    case kScanLeftShift:
      return &keys.KeyLeftShift;
    case kScanRightShift:
      return &keys.KeyRightShift;
    default:
      break;
  }
  if (code >= kScanFirstTabled && code <= kScanLastTabled) {
    return &(keys.*kKeyScanTable[code - kScanFirstTabled]);
  }
  return nullptr;
}

void HandleScanCode(KeyStateRecord& keys, TypedKeysRecord& typed, std::uint8_t code) {
  if (code == 0xFF) return;  // the keyboard's buffer overran
  if (code & 0x80) {
    const auto key = static_cast<std::uint8_t>(code & 0x7F);
    if (key == kScanEsc) {
      keys.KeyEsc = 0;
    } else if (std::uint8_t* state = HeldKey(keys, key)) {
      *state = 0;
    }
    return;  // other releases, the 0xE0/0xE1 prefixes among them
  }
  if (std::uint8_t* state = HeldKey(keys, code)) {
    *state = 1;
    return;
  }
  if (code == kScanEsc) keys.KeyEsc = 1;  // held, and queued as 27 too
  std::uint8_t index = code;
  if (keys.KeyLeftShift || keys.KeyRightShift) index |= 64;
  // No full test: a sixteenth unread entry makes the ring read as empty.
  typed.Bytes[typed.Write] = kKeyCharTable[index];
  typed.Write = static_cast<std::uint8_t>((typed.Write + 1) % kTypedKeysSize);
}

}  // namespace

void KeyboardInterrupt(Pc& pc, void* context) {
  Battle& b = *static_cast<Battle*>(context);
  const std::uint8_t code = pc.In(Pc::kKeyboardData);
  const std::uint8_t control = pc.In(Pc::kSystemControl);
  pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(control | 0x80));
  pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(control & 0x7F));
  HandleScanCode(b.KeyState, b.TypedKeys, code);
  pc.Out(Pc::kPicCommand, 0x20);
}

void InstallKeyboard(Pc& pc, Battle& b) {
  b.SavedKeyboard = pc.GetVector(kKeyboardVector);
  pc.Cli();
  pc.SetVector(kKeyboardVector, {&KeyboardInterrupt, &b});
  pc.Sti();
  b.KeyState = {};
  b.TypedKeys.Bytes = {};
  b.TypedKeys.Read = 0;  // the write index keeps its place
}

void RemoveKeyboard(Pc& pc, Battle& b) {
  pc.Cli();
  pc.SetVector(kKeyboardVector, b.SavedKeyboard);
  pc.Sti();
}

void SendTypedKey(Pc& pc, Com& com, Battle& b) {
  TypedKeysRecord& typed = b.TypedKeys;
  if (typed.Read == typed.Write) return;
  const std::uint8_t byte = typed.Bytes[typed.Read];
  typed.Read = static_cast<std::uint8_t>((typed.Read + 1) % kTypedKeysSize);
  if (byte == 0) return;
  QueueChar(b.MessageLine, byte);
  ComSend(pc, com, byte);
}

}  // namespace kestrane
