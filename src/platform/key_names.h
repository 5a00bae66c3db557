#pragma once
// Physical PC keys (US layout) by the names scripts use, and the key (with or
// without Shift) that types each printable character.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace kestrane {

struct NamedKey {
  std::string_view name;
  KeyCode code;
};

// clang-format off
constexpr std::array<NamedKey, 50> kNamedKeys = {{
    {"Esc", 0x01},         {"F1", 0x3B},         {"F2", 0x3C},          {"F3", 0x3D},
    {"F4", 0x3E},          {"F5", 0x3F},         {"F6", 0x40},          {"F7", 0x41},
    {"F8", 0x42},          {"F9", 0x43},         {"F10", 0x44},         {"F11", 0x57},
    {"F12", 0x58},         {"Enter", 0x1C},      {"Backspace", 0x0E},   {"Tab", 0x0F},
    {"Space", 0x39},       {"Up", kExtended | 0x48}, {"Down", kExtended | 0x50},
    {"Left", kExtended | 0x4B}, {"Right", kExtended | 0x4D}, {"Insert", kExtended | 0x52},
    {"Delete", kExtended | 0x53}, {"Home", kExtended | 0x47}, {"End", kExtended | 0x4F},
    {"PgUp", kExtended | 0x49}, {"PgDn", kExtended | 0x51}, {"LShift", 0x2A},
    {"RShift", 0x36},      {"Ctrl", 0x1D},       {"Alt", 0x38},         {"RCtrl", kExtended | 0x1D},
    {"RAlt", kExtended | 0x38}, {"NumLock", 0x45}, {"ScrollLock", 0x46}, {"KpMinus", 0x4A},
    {"KpPlus", 0x4E},      {"Kp5", 0x4C},        {"KpEnter", kExtended | 0x1C},
    {"CapsLock", 0x3A},    {"Kp0", 0x52},        {"Kp1", 0x4F},         {"Kp2", 0x50},
    {"Kp3", 0x51},         {"Kp4", 0x4B},        {"Kp6", 0x4D},         {"Kp7", 0x47},
    {"Kp8", 0x48},         {"Kp9", 0x49},        {"KpStar", 0x37},
}};
// clang-format on

// Unshifted and shifted characters of the main block, by make code.
using std::string_view_literals::operator""sv;
constexpr std::string_view kPlainChars =
    "\0\0"
    "1234567890-="
    "\0\0"
    "qwertyuiop[]"
    "\0\0"
    "asdfghjkl;'`"
    "\0\\"
    "zxcvbnm,./"sv;
constexpr std::string_view kShiftChars =
    "\0\0"
    "!@#$%^&*()_+"
    "\0\0"
    "QWERTYUIOP{}"
    "\0\0"
    "ASDFGHJKL:\"~"
    "\0|"
    "ZXCVBNM<>?"sv;
static_assert(kPlainChars.size() == 0x36 && kShiftChars.size() == 0x36);

struct TypedChar {
  KeyCode code;
  bool shift;
};

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::optional<KeyCode> KeyByName(std::string_view name) {
  for (const auto& key : kNamedKeys) {
    if (key.name == name) return key.code;
  }
  // Any other key by its make code, as a recording names a key without a
  // name: 0x56, or 0xE035 for a grey key.
  if ((name.size() == 4 || name.size() == 6) && name.substr(0, 2) == "0x") {
    unsigned code = 0;
    for (const char c : name.substr(2)) {
      if (HexDigit(c) < 0) return std::nullopt;
      code = code * 16 + static_cast<unsigned>(HexDigit(c));
    }
    if (code >> 8 != 0 && code >> 8 != 0xE0) return std::nullopt;
    return static_cast<KeyCode>(code);
  }
  // Letters (either case), digits and unshifted punctuation by their character.
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::size_t i = 0; i < kPlainChars.size(); ++i) {
      if (kPlainChars[i] == c && c != '\0') return static_cast<KeyCode>(i);
    }
  }
  return std::nullopt;
}

// The name a script knows `key` by: its own, its letter, digit or
// punctuation, else its make code in hexadecimal.
inline std::string KeyName(KeyCode key) {
  for (const auto& named : kNamedKeys) {
    if (named.code == key) return std::string(named.name);
  }
  if (key < kPlainChars.size() && kPlainChars[key] != '\0') {
    const char c = kPlainChars[key];
    return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "0x";
  for (int shift = key >> 8 ? 12 : 4; shift >= 0; shift -= 4) name += kHex[(key >> shift) & 15];
  return name;
}

constexpr std::optional<TypedChar> KeyForChar(char c) {
  if (c == ' ') return TypedChar{0x39, false};
  if (c == '\0') return std::nullopt;
  for (std::size_t i = 0; i < kPlainChars.size(); ++i) {
    if (kPlainChars[i] == c) return TypedChar{static_cast<KeyCode>(i), false};
    if (kShiftChars[i] == c) return TypedChar{static_cast<KeyCode>(i), true};
  }
  return std::nullopt;
}

}  // namespace kestrane
