/*
 * Checks an unsigned division of 32 bits by 16, and the conversion of a signed word to its size,
 * each against a table of expected results. A zero divisor or an oversized quotient must give
 * 0x7FFF.
 */
#include "maths/divide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace kestrane {
namespace {

struct DivideCase {
  std::uint32_t dividend;
  std::uint16_t divisor;
  std::uint16_t quotient;
};

TEST(DivideUnsigned, TruncatesAndSaturatesTo7FFF) {
  // 0xFFFFu * 3 + 2 is the largest dividend that still fits over 3; one more makes the quotient
  // 0x10000.
  constexpr DivideCase kCases[] = {
      {0, 1, 0},
      {7, 2, 3},  // truncated
      {0xFFFF, 1, 0xFFFF},
      {0x7FFF, 1, 0x7FFF},
      {0x8000, 1, 0x8000},  // a quotient above 0x7FFF that fits is kept
      {0xFFFFu * 3 + 2, 3, 0xFFFF},
      // Too large for 16 bits: saturated, not wrapped.
      {0x10000, 1, 0x7FFF},
      {0xFFFFu * 3 + 3, 3, 0x7FFF},
      {0xFFFEFFFF, 0xFFFF, 0xFFFF},
      {0xFFFF0000, 0xFFFF, 0x7FFF},
      {0xFFFFFFFF, 0x8000, 0x7FFF},
      // Division by zero.
      {0, 0, 0x7FFF},
      {12345, 0, 0x7FFF},
  };
  for (const DivideCase& c : kCases) {
    EXPECT_EQ(DivideUnsigned(c.dividend, c.divisor), c.quotient)
        << c.dividend << " / " << c.divisor;
  }
}

TEST(Magnitude, IsTheSizeOfAWordAsAnUnsignedOne) {
  // The size of -32768 fits only an unsigned word.
  constexpr std::pair<std::int16_t, std::uint16_t> kCases[] = {
      {0, 0}, {1, 1}, {-1, 1}, {32767, 32767}, {-32767, 32767}, {-32768, 32768}};
  for (const auto& [v, magnitude] : kCases) EXPECT_EQ(Magnitude(v), magnitude) << v;
}

}  // namespace
}  // namespace kestrane
