// The command line: every option and its bad values, the game's parameters,
// and the runs that end before they start.
#include "platform/options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/version.h"

namespace kestrane {
namespace {

using Video = Options::Video;

struct Accepted {
  std::vector<std::string> args;
  Options options;
};

TEST(Options, EveryOptionAndTheParameters) {
  const Accepted kCases[] = {
      {{}, {}},
      {{"--video=none"}, {.video = Video::None}},
      {{"--video=none", "--video=sdl"}, {}},  // the last one counts
      {{"--clock=virtual"}, {.clock = Clock::Kind::Virtual}},
      {{"--clock=virtual", "--clock=real"}, {}},
      {{"--start-time=00:00:00"}, {.startSecond = 0}},
      {{"--start-time=23:59:59"}, {.startSecond = 86399}},
      {{"--start-time=7:05:09"}, {.startSecond = 25509}},
      {{"--script=keys.txt"}, {.script = "keys.txt"}},
      {{"--wav=out.wav"}, {.wav = "out.wav"}},
      {{"--com1=tcp:h:1", "--com4=modem:5000,telnet"},
       {.lines = {"tcp:h:1", "none", "none", "modem:5000,telnet"}}},
      {{"--com2=listen:a=b"}, {.lines = {"none", "listen:a=b", "none", "none"}}},
      // What is no option is the game's: in order, between options too, a
      // single dash included. The game takes exactly one as the settings
      // file name, and KESTRANE.SET with none or several.
      {{"MINE.SET"}, {.params = {"MINE.SET"}}},
      {{"A.SET", "--video=none", "B.SET"}, {.video = Video::None, .params = {"A.SET", "B.SET"}}},
      {{"-x", "-"}, {.params = {"-x", "-"}}},
      {{"-C", "games"}, {.directory = "games"}},
      {{"--directory=~/games", "MINE.SET"}, {.directory = "~/games", .params = {"MINE.SET"}}},
      {{"-C", "a", "--directory=b"}, {.directory = "b"}},  // the last one counts
  };
  for (const Accepted& c : kCases) {
    const auto parsed = ParseOptions(c.args);
    const Options* options = std::get_if<Options>(&parsed);
    ASSERT_NE(options, nullptr) << ::testing::PrintToString(c.args)
                                << std::get<OptionsExit>(parsed).text;
    EXPECT_TRUE(*options == c.options) << ::testing::PrintToString(c.args);
  }
}

struct Refused {
  std::vector<std::string> args;
  int code;
  std::string first;  // the text's first line
};

TEST(Options, HelpVersionAndBadCommandLines) {
  const Refused kCases[] = {
      {{"--help"}, 0, "Usage: kestrane [OPTIONS] [SETTINGS-FILE]"},
      {{"--video=none", "--help", "--bogus"}, 0, "Usage: kestrane [OPTIONS] [SETTINGS-FILE]"},
      {{"--version"},
       0,
       std::string("kestrane " KESTRANE_VERSION " (game edition ") + kProgramVersion + ")"},
      {{"-C"}, 2, "kestrane: -C and --directory need a directory"},
      {{"--directory="}, 2, "kestrane: -C and --directory need a directory"},
      {{"--video=x"}, 2, "kestrane: --video must be sdl or none"},
      {{"--video"}, 2, "kestrane: unknown option --video"},
      {{"--clock=fast"}, 2, "kestrane: --clock must be real or virtual"},
      {{"--start-time=24:00:00"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--start-time=12:60:00"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--start-time=12:00"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--start-time=12:00:00pm"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--com5=none"}, 2, "kestrane: unknown option --com5=none"},
      {{"--com1="}, 2, "kestrane: unknown option --com1="},
      {{"--help=me"}, 2, "kestrane: unknown option --help=me"},
      // The first that ends the run decides.
      {{"--bogus", "--help"}, 2, "kestrane: unknown option --bogus"},
  };
  for (const Refused& c : kCases) {
    const auto parsed = ParseOptions(c.args);
    const OptionsExit* end = std::get_if<OptionsExit>(&parsed);
    ASSERT_NE(end, nullptr) << ::testing::PrintToString(c.args);
    EXPECT_EQ(end->code, c.code) << ::testing::PrintToString(c.args);
    EXPECT_EQ(end->text.substr(0, end->text.find('\n')), c.first)
        << ::testing::PrintToString(c.args);
    // A bad command line is followed by the usage, --version by nothing.
    const bool usage = c.args.front() != "--version";
    EXPECT_EQ(end->text.find("Usage: kestrane") != std::string::npos, usage) << end->text;
  }
}

}  // namespace
}  // namespace kestrane
