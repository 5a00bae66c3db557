#pragma once
// The engine's one division routine. A quotient that does not fit its width,
// or a division by zero, does not stop the program: it becomes the largest
// positive value of that width, whatever the signs of the operands.
#include <cstdint>

namespace kestrane {

// The size of a signed word as an unsigned one: -32768 gives 32768.
constexpr std::uint16_t Magnitude(std::int16_t v) {
  return static_cast<std::uint16_t>(v < 0 ? -static_cast<int>(v) : v);
}

// 32-bit dividend by 16-bit divisor, 16-bit quotient (truncated toward zero).
constexpr std::int16_t Divide(std::int32_t dividend, std::int16_t divisor) {
  if (divisor == 0) return 0x7FFF;
  const std::int64_t q = static_cast<std::int64_t>(dividend) / divisor;
  if (q > 0x7FFF || q < -0x8000) return 0x7FFF;
  return static_cast<std::int16_t>(q);
}

// Unsigned 32-bit dividend by unsigned 16-bit divisor, unsigned 16-bit
// quotient (truncated). A quotient above 0xFFFF saturates like the others, to
// 0x7FFF.
constexpr std::uint16_t DivideUnsigned(std::uint32_t dividend, std::uint16_t divisor) {
  if (divisor == 0) return 0x7FFF;
  const std::uint32_t q = dividend / divisor;
  if (q > 0xFFFF) return 0x7FFF;
  return static_cast<std::uint16_t>(q);
}

// 16-bit dividend by 8-bit divisor, 8-bit quotient.
constexpr std::int8_t Divide8(std::int16_t dividend, std::int8_t divisor) {
  if (divisor == 0) return 0x7F;
  const int q = dividend / divisor;
  if (q > 0x7F || q < -0x80) return 0x7F;
  return static_cast<std::int8_t>(q);
}

}  // namespace kestrane
