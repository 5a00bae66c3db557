/*
 * Feeds ParseRequest the bytes received so far and checks the kind, number and length it gives
 * back. A line is a call, malformed, still incomplete or too long, and only a call has a number
 * and a length other than zero.
 */
#include "request.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrane::exchange {
namespace {

struct Case {
  const char* name;
  std::string received;
  Request::Kind kind;
  // Compared as text, so "0042" must keep its zeros.
  std::string number;
  // The bytes the line takes up with its end: "CALL 4711\n" is 5 + 4 + 1 = 10, and 11 with "\r\n".
  // Bytes after the line are not counted.
  std::size_t length;
};

class RequestTest : public testing::TestWithParam<Case> {};

TEST_P(RequestTest, ReadsTheFirstLine) {
  const Case& c = GetParam();
  const Request request = ParseRequest(c.received);
  EXPECT_EQ(request.kind, c.kind);
  EXPECT_EQ(request.number, c.number);
  EXPECT_EQ(request.length, c.length);
}

constexpr auto kCall = Request::Kind::kCall;
constexpr auto kMalformed = Request::Kind::kMalformed;
constexpr auto kIncomplete = Request::Kind::kIncomplete;
constexpr auto kTooLong = Request::Kind::kTooLong;

// At the limit, 5 + 58 + 1 = 64 bytes still make a whole line, malformed for having more than 20
// digits; one digit more puts the end at byte 65, too long. The NulInside literal is split because
// "\011" would be read as one octal escape, and its length, 8 + 3 = 11, is given to carry the
// string past the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, RequestTest,
    testing::Values(
        Case{"Lf", "CALL 4711\n", kCall, "4711", 10},
        Case{"CrLf", "CALL 4711\r\n", kCall, "4711", 11},
        Case{"BytesAfterTheLineAreNotIt", "CALL 0\n\x01\x02", kCall, "0", 7},
        Case{"LeadingZerosKept", "CALL 0042\n", kCall, "0042", 10},
        Case{"TwentyDigits", "CALL 12345678901234567890\n", kCall, "12345678901234567890", 26},
        Case{"TwentyOneDigits", "CALL 123456789012345678901\n", kMalformed, "", 0},
        Case{"NoNumber", "CALL \n", kMalformed, "", 0},
        Case{"NoSpace", "CALL4711\n", kMalformed, "", 0},
        Case{"TwoSpaces", "CALL  4711\n", kMalformed, "", 0},
        Case{"TrailingSpace", "CALL 4711 \n", kMalformed, "", 0},
        Case{"Lowercase", "call 4711\n", kMalformed, "", 0},
        Case{"NotDigits", "CALL 47a1\n", kMalformed, "", 0},
        Case{"Sign", "CALL -1\n", kMalformed, "", 0},
        Case{"CrAlone", "CALL 4711\r\r\n", kMalformed, "", 0},
        Case{"NulInside",
             std::string("CALL 47\0"
                         "11\n",
                         11),
             kMalformed, "", 0},
        Case{"Http", "GET / HTTP/1.1\r\n", kMalformed, "", 0},
        Case{"Empty", "", kIncomplete, "", 0}, Case{"NoEndYet", "CALL 47", kIncomplete, "", 0},
        Case{"SixtyThreeBytesNoEnd", std::string(63, 'C'), kIncomplete, "", 0},
        Case{"SixtyFourBytesNoEnd", std::string(64, 'C'), kTooLong, "", 0},
        // The line's end must come within 64 bytes.
        Case{"EndPastTheLimit", "CALL " + std::string(59, '1') + "\n", kTooLong, "", 0},
        Case{"SixtyFourWithItsEnd", "CALL " + std::string(58, '1') + "\n", kMalformed, "", 0}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace kestrane::exchange
