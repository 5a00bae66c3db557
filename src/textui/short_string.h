#pragma once
// The shell's length-prefixed strings: one length byte, then a fixed number of
// CP437 character bytes. Bytes past the length are kept as they lie, so a
// record holding one is written back byte for byte.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrane {

template <std::size_t N>
struct ShortString {
  static_assert(N <= 255, "the length must fit its byte");
  static constexpr std::size_t kCapacity = N;

  std::uint8_t length = 0;
  std::array<char, N> chars{};

  // A length byte above the capacity (from a file) never reads past the
  // characters.
  constexpr std::size_t size() const { return std::min<std::size_t>(length, N); }
  constexpr std::string_view view() const { return {chars.data(), size()}; }

  // Takes at most N characters; the bytes past them stay as they were.
  constexpr void Assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.begin(), n, chars.begin());
    length = static_cast<std::uint8_t>(n);
  }

  static constexpr ShortString Of(std::string_view text) {
    ShortString s;
    s.Assign(text);
    return s;
  }

  friend constexpr bool operator==(const ShortString&, const ShortString&) = default;
};

}  // namespace kestrane
