/*
 * Finds a key's set-1 code in kKeyPositions: by HID usage through a table built at compile time,
 * by browser name through a linear search.
 */
#include "platform/host/key_positions.h"

namespace kestrane {

namespace {

// HID keyboard usages run from 0 to 0xE7.
constexpr std::size_t kUsages = 0xE8;

constexpr std::array<KeyCode, kUsages> BuildByUsage() {
  // Starts zeroed, so a usage without an entry yields 0, the "no such key" answer.
  std::array<KeyCode, kUsages> table{};
  for (const KeyPosition& key : kKeyPositions) table[key.usage] = key.code;
  return table;
}

constexpr std::array<KeyCode, kUsages> kByUsage = BuildByUsage();

}  // namespace

KeyCode KeyByUsage(std::uint16_t usage) { return usage < kByUsage.size() ? kByUsage[usage] : 0; }

KeyCode KeyByDomCode(std::string_view dom) {
  if (dom.empty()) return 0;
  for (const KeyPosition& key : kKeyPositions) {
    if (key.dom == dom) return key.code;
  }
  return 0;
}

}  // namespace kestrane
