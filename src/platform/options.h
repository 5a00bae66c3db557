#pragma once
// The program's command line: what the PC is built from (its host, clock,
// serial lines, script and speaker recording) and the game's own parameters.
// Parsing runs nothing; main wires what it gives.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.h"

namespace kestrane {

// Every field has an initializer, so that a designated initializer may name
// only the fields it changes.
struct Options {
  // The window (in a browser, the page) or none: headless.
  enum class Video { Window, None };
  Video video = Video::Window;
  Clock::Kind clock = Clock::Kind::Real;
  // The window's picture: filling the window at 4:3 (each edge blended over
  // at most one pixel), or whole-number multiples of the pixels only.
  enum class Scale { Fit, Whole };
  Scale scale = Scale::Fit;
  std::optional<int> startSecond{};  // of the day; unset: noon on the virtual clock, else now
  std::string script{};              // empty: none
  std::string wav{};                 // empty: none
  std::string record{};              // empty: none
  std::string directory{};           // -C: entered before anything else; empty: stay
  std::array<std::string, 4> lines = {"none", "none", "none", "none"};  // COM1..COM4
  // The arguments that are no options, in order: the game's parameters (with
  // exactly one, it names the settings file).
  std::vector<std::string> params{};

  bool operator==(const Options&) const = default;
};

// A run that ends before it starts: --help and --version (code 0, the text
// for standard output), or a bad command line (code 2, the text for standard
// error).
struct OptionsExit {
  int code;
  std::string text;

  bool operator==(const OptionsExit&) const = default;
};

// "HH:MM:SS" as seconds after midnight; false when it is no such time.
bool ParseTimeOfDay(const std::string& text, int& seconds);

// The arguments after the program's name. The usage ends with `lines`, the
// list of the lines this program can open (the line library's LineUsage).
std::variant<Options, OptionsExit> ParseOptions(const std::vector<std::string>& args,
                                                std::string_view lines);

}  // namespace kestrane
