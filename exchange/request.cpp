/*
 * Judges all that a caller has sent so far afresh on each call and keeps no state between calls,
 * so it can be called again with the longer text while the answer is kIncomplete.
 */
#include "request.h"

#include <algorithm>

namespace kestrane::exchange {

Request ParseRequest(std::string_view received) {
  const std::string_view window = received.substr(0, kMaxRequest);
  const std::size_t lf = window.find('\n');
  // Without an LF, 63 bytes are still incomplete and 64 are too long; an LF after the 64th byte is
  // not looked at.
  if (lf == std::string_view::npos) {
    return {received.size() >= kMaxRequest ? Request::Kind::kTooLong : Request::Kind::kIncomplete,
            {},
            0};
  }
  std::string_view line = window.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::string_view kVerb = "CALL ";
  if (!line.starts_with(kVerb)) return {Request::Kind::kMalformed, {}, 0};
  const std::string_view number = line.substr(kVerb.size());
  const bool digits =
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number.empty() || number.size() > kMaxDigits || !digits) {
    return {Request::Kind::kMalformed, {}, 0};
  }
  // "CALL 42" with CR LF has its LF at index 8 and gives length 9, where the bytes after the
  // request begin.
  return {Request::Kind::kCall, std::string(number), lf + 1};
}

}  // namespace kestrane::exchange
