#pragma once
// The keyboard BIOS's translation of set-1 scan codes into (character, scan
// code) words, as an enhanced-keyboard BIOS gives them: plain, with Shift,
// with Ctrl, with Alt. 0 means the combination gives no key. Function,
// cursor and grey keys carry character 0.
#include <array>
#include <cstdint>

namespace kestrane {

struct BiosKey {
  std::uint16_t plain, shift, ctrl, alt;
};

namespace bios_keys_detail {
constexpr std::uint16_t W(int scan, int ch) { return static_cast<std::uint16_t>((scan << 8) | ch); }
constexpr BiosKey Letter(int scan, char lower) {
  return {W(scan, lower), W(scan, lower - 32), W(scan, lower - 'a' + 1), W(scan, 0)};
}
constexpr BiosKey Digit(int scan, char plain, char shifted, std::uint16_t ctrl) {
  return {W(scan, plain), W(scan, shifted), ctrl, W(scan + 0x76, 0)};
}
constexpr BiosKey Punct(int scan, char plain, char shifted, std::uint16_t ctrl) {
  return {W(scan, plain), W(scan, shifted), ctrl, W(scan, 0)};
}
constexpr BiosKey Fn(int scan, int shift, int ctrl, int alt) {
  return {W(scan, 0), W(shift, 0), W(ctrl, 0), W(alt, 0)};
}
// Keypad keys: `shift` is the NumLock digit.
constexpr BiosKey Pad(int scan, char digit, int ctrl) {
  return {W(scan, 0), W(scan, digit), W(ctrl, 0), 0};
}

constexpr std::array<BiosKey, 0x59> MakeTable() {
  std::array<BiosKey, 0x59> t{};
  t[0x01] = {W(1, 27), W(1, 27), W(1, 27), W(1, 0)};
  t[0x02] = Digit(0x02, '1', '!', 0);
  t[0x03] = Digit(0x03, '2', '@', W(3, 0));
  t[0x04] = Digit(0x04, '3', '#', 0);
  t[0x05] = Digit(0x05, '4', '$', 0);
  t[0x06] = Digit(0x06, '5', '%', 0);
  t[0x07] = Digit(0x07, '6', '^', W(7, 0x1E));
  t[0x08] = Digit(0x08, '7', '&', 0);
  t[0x09] = Digit(0x09, '8', '*', 0);
  t[0x0A] = Digit(0x0A, '9', '(', 0);
  t[0x0B] = Digit(0x0B, '0', ')', 0);
  t[0x0C] = {W(0x0C, '-'), W(0x0C, '_'), W(0x0C, 0x1F), W(0x82, 0)};
  t[0x0D] = {W(0x0D, '='), W(0x0D, '+'), 0, W(0x83, 0)};
  t[0x0E] = {W(0x0E, 8), W(0x0E, 8), W(0x0E, 0x7F), W(0x0E, 0)};
  t[0x0F] = {W(0x0F, 9), W(0x0F, 0), W(0x94, 0), W(0xA5, 0)};
  const char* row1 = "qwertyuiop";
  for (int i = 0; i < 10; ++i) t[0x10 + i] = Letter(0x10 + i, row1[i]);
  t[0x1A] = Punct(0x1A, '[', '{', W(0x1A, 0x1B));
  t[0x1B] = Punct(0x1B, ']', '}', W(0x1B, 0x1D));
  t[0x1C] = {W(0x1C, 13), W(0x1C, 13), W(0x1C, 10), W(0x1C, 0)};
  const char* row2 = "asdfghjkl";
  for (int i = 0; i < 9; ++i) t[0x1E + i] = Letter(0x1E + i, row2[i]);
  t[0x27] = Punct(0x27, ';', ':', 0);
  t[0x28] = Punct(0x28, '\'', '"', 0);
  t[0x29] = Punct(0x29, '`', '~', 0);
  t[0x2B] = Punct(0x2B, '\\', '|', W(0x2B, 0x1C));
  const char* row3 = "zxcvbnm";
  for (int i = 0; i < 7; ++i) t[0x2C + i] = Letter(0x2C + i, row3[i]);
  t[0x33] = Punct(0x33, ',', '<', 0);
  t[0x34] = Punct(0x34, '.', '>', 0);
  t[0x35] = Punct(0x35, '/', '?', 0);
  t[0x37] = {W(0x37, '*'), W(0x37, '*'), W(0x96, 0), W(0x37, 0)};
  t[0x39] = {W(0x39, ' '), W(0x39, ' '), W(0x39, ' '), W(0x39, ' ')};
  for (int i = 0; i < 10; ++i) t[0x3B + i] = Fn(0x3B + i, 0x54 + i, 0x5E + i, 0x68 + i);
  t[0x47] = Pad(0x47, '7', 0x77);
  t[0x48] = Pad(0x48, '8', 0x8D);
  t[0x49] = Pad(0x49, '9', 0x84);
  t[0x4A] = {W(0x4A, '-'), W(0x4A, '-'), W(0x8E, 0), W(0x4A, 0)};
  t[0x4B] = Pad(0x4B, '4', 0x73);
  t[0x4C] = Pad(0x4C, '5', 0x8F);
  t[0x4D] = Pad(0x4D, '6', 0x74);
  t[0x4E] = {W(0x4E, '+'), W(0x4E, '+'), W(0x90, 0), W(0x4E, 0)};
  t[0x4F] = Pad(0x4F, '1', 0xBA);  // Ctrl+End: the shell's delete-to-end key
  t[0x50] = Pad(0x50, '2', 0x91);
  t[0x51] = Pad(0x51, '3', 0x76);
  t[0x52] = Pad(0x52, '0', 0x92);
  t[0x53] = Pad(0x53, '.', 0x93);
  t[0x57] = Fn(0x85, 0x87, 0x89, 0x8B);
  t[0x58] = Fn(0x86, 0x88, 0x8A, 0x8C);
  return t;
}

// The grey cursor block (E0-prefixed): Alt gives its own codes there.
constexpr std::array<std::uint8_t, 0x54> MakeGreyAlt() {
  std::array<std::uint8_t, 0x54> t{};
  t[0x47] = 0x97;
  t[0x48] = 0x98;
  t[0x49] = 0x99;
  t[0x4B] = 0x9B;
  t[0x4D] = 0x9D;
  t[0x4F] = 0x9F;
  t[0x50] = 0xA0;
  t[0x51] = 0xA1;
  t[0x52] = 0xA2;
  t[0x53] = 0xA3;
  return t;
}
}  // namespace bios_keys_detail

constexpr std::array<BiosKey, 0x59> kBiosKeys = bios_keys_detail::MakeTable();
constexpr std::array<std::uint8_t, 0x54> kBiosGreyAlt = bios_keys_detail::MakeGreyAlt();

// The keys of the main block that type a character, whose character a
// keyboard layout changes: the US table's printable keys and the key beside
// the left Shift that the US keyboard lacks. Keypad keys stay as the table has
// them, so NumLock works the same on every layout.
constexpr bool TypesCharacter(std::uint8_t scan) {
  if (scan == 0x56) return true;
  if (scan >= 0x37 && scan != 0x39) return false;
  const int ch = kBiosKeys[scan].plain & 0xFF;
  return ch >= 0x20 && ch < 0x7F;
}

// Shift-state bits of 0040:0017.
constexpr std::uint8_t kRightShiftFlag = 0x01;
constexpr std::uint8_t kLeftShiftFlag = 0x02;
constexpr std::uint8_t kCtrlFlag = 0x04;
constexpr std::uint8_t kAltFlag = 0x08;
constexpr std::uint8_t kScrollLockFlag = 0x10;
constexpr std::uint8_t kNumLockFlag = 0x20;
constexpr std::uint8_t kCapsLockFlag = 0x40;
constexpr std::uint8_t kInsertFlag = 0x80;

}  // namespace kestrane
