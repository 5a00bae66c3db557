#pragma once
// The game's edition: the battle screen's title, the shell's texts and what a
// duel sends first all show it, and a peer expects exactly these characters.
// (The program's own release, which --version and the package carry, is
// PROJECT_VERSION in CMakeLists.txt.) The texts that show the edition are
// joined at compile time, so each stays one constant.
#include <array>
#include <cstddef>
#include <string_view>

namespace kestrane {

inline constexpr char kProgramVersion[] = "1.12";

// A text of N characters made at compile time, zero-terminated.
template <std::size_t N>
struct JoinedText {
  std::array<char, N + 1> chars{};
  constexpr std::string_view view() const { return {chars.data(), N}; }
  constexpr const char* c_str() const { return chars.data(); }
};

// The literals one after the other: Join("v. ", kProgramVersion, " ready").
template <std::size_t... N>
constexpr JoinedText<(N + ...) - sizeof...(N)> Join(const char (&... parts)[N]) {
  JoinedText<(N + ...) - sizeof...(N)> text;
  std::size_t at = 0;
  const auto append = [&](const char* part, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) text.chars[at++] = part[i];
  };
  (append(parts, N - 1), ...);
  return text;
}

}  // namespace kestrane
