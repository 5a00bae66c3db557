#pragma once
// The caller's first line: "CALL <number>" ended by LF (a CR before it is
// allowed), at most kMaxRequest bytes with its end, the number 1 to 20
// decimal digits.
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrane::exchange {

inline constexpr std::size_t kMaxRequest = 64;
inline constexpr std::size_t kMaxDigits = 20;

struct Request {
  enum class Kind {
    kIncomplete,  // no LF yet, and fewer than kMaxRequest bytes
    kCall,
    kMalformed,
    kTooLong,
  };
  Kind kind = Kind::kIncomplete;
  std::string number;      // for kCall: the digits as sent
  std::size_t length = 0;  // for kCall: bytes the line took, with its end
};

// Reads the request at the start of what the caller sent so far.
Request ParseRequest(std::string_view received);

}  // namespace kestrane::exchange
