#pragma once
// The engine's one division routine, and the magnitude its callers divide.
#include <cstdint>

namespace kestrane {

// The size of a signed word as an unsigned one: -32768 gives 32768.
constexpr std::uint16_t Magnitude(std::int16_t v) {
  return static_cast<std::uint16_t>(v < 0 ? -static_cast<int>(v) : v);
}

// Unsigned 32-bit dividend by unsigned 16-bit divisor, unsigned 16-bit
// quotient (truncated). A division by zero, or a quotient above 0xFFFF, does
// not stop the program: it becomes 0x7FFF, the largest positive signed word.
constexpr std::uint16_t DivideUnsigned(std::uint32_t dividend, std::uint16_t divisor) {
  if (divisor == 0) return 0x7FFF;
  const std::uint32_t q = dividend / divisor;
  if (q > 0xFFFF) return 0x7FFF;
  return static_cast<std::uint16_t>(q);
}

}  // namespace kestrane
