// The command line: every option and its bad values, the game's parameters,
// and the runs that end before they start.
#include "platform/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/version.h"
#include "support/manual.h"

namespace kestrane {
namespace {

using Video = Options::Video;

// The line library's list, as the usage ends.
constexpr std::string_view kLines = "LINE is one of:\n  none\n";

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
      {{"--scale=whole"}, {.scale = Options::Scale::Whole}},
      {{"--scale=whole", "--scale=fit"}, {}},
      // What is no option is the game's: in order, between options too. The
      // game takes exactly one as the settings file name, and KESTRANE.SET
      // with none or several.
      {{"MINE.SET"}, {.params = {"MINE.SET"}}},
      {{"A.SET", "--video=none", "B.SET"}, {.video = Video::None, .params = {"A.SET", "B.SET"}}},
      // "--" ends the options: what follows is the game's, dashes and all.
      {{"--video=none", "--", "-h", "--", "--clock"},
       {.video = Video::None, .params = {"-h", "--", "--clock"}}},
      {{"--"}, {}},
      {{"-C", "games"}, {.directory = "games"}},
      {{"--directory=~/games", "MINE.SET"}, {.directory = "~/games", .params = {"MINE.SET"}}},
      {{"-C", "a", "--directory=b"}, {.directory = "b"}},  // the last one counts
  };
  for (const Accepted& c : kCases) {
    const auto parsed = ParseOptions(c.args, kLines);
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
      {{"-h"}, 0, "Usage: kestrane [OPTIONS] [SETTINGS-FILE]"},
      {{"MINE.SET", "-h"}, 0, "Usage: kestrane [OPTIONS] [SETTINGS-FILE]"},
      {{"--video=none", "--help", "--bogus"}, 0, "Usage: kestrane [OPTIONS] [SETTINGS-FILE]"},
      {{"--version"},
       0,
       std::string("kestrane " KESTRANE_VERSION " (game edition ") + kProgramVersion + ")"},
      {{"-C"}, 2, "kestrane: -C and --directory need a directory"},
      {{"--directory="}, 2, "kestrane: -C and --directory need a directory"},
      {{"--video=x"}, 2, "kestrane: --video must be sdl or none"},
      // An option without its value says so.
      {{"--video"}, 2, "kestrane: --video needs a value: --video=..."},
      {{"--clock"}, 2, "kestrane: --clock needs a value: --clock=..."},
      {{"--start-time"}, 2, "kestrane: --start-time needs a value: --start-time=..."},
      {{"--script"}, 2, "kestrane: --script needs a value: --script=..."},
      {{"--wav="}, 2, "kestrane: --wav needs a value: --wav=..."},
      {{"--scale"}, 2, "kestrane: --scale needs a value: --scale=..."},
      {{"--directory"}, 2, "kestrane: --directory needs a value: --directory=..."},
      {{"--com2"}, 2, "kestrane: --com2 needs a value: --com2=..."},
      {{"--com1="}, 2, "kestrane: --com1 needs a value: --com1=..."},
      {{"--scale=2"}, 2, "kestrane: --scale must be fit or whole"},
      // Any other dash is an unknown option, a lone one too (a file of that
      // name is still `-- -`).
      {{"-x"}, 2, "kestrane: unknown option -x"},
      {{"-"}, 2, "kestrane: unknown option -"},
      {{"-help"}, 2, "kestrane: unknown option -help"},
      {{"--clock=virtual", "-v", "MINE.SET"}, 2, "kestrane: unknown option -v"},
      {{"--clock=fast"}, 2, "kestrane: --clock must be real or virtual"},
      {{"--start-time=24:00:00"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--start-time=12:60:00"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--start-time=12:00"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--start-time=12:00:00pm"}, 2, "kestrane: --start-time must be HH:MM:SS"},
      {{"--com5=none"}, 2, "kestrane: unknown option --com5=none"},
      {{"--help=me"}, 2, "kestrane: unknown option --help=me"},
      // The first that ends the run decides.
      {{"--bogus", "--help"}, 2, "kestrane: unknown option --bogus"},
  };
  for (const Refused& c : kCases) {
    const auto parsed = ParseOptions(c.args, kLines);
    const OptionsExit* end = std::get_if<OptionsExit>(&parsed);
    ASSERT_NE(end, nullptr) << ::testing::PrintToString(c.args);
    EXPECT_EQ(end->code, c.code) << ::testing::PrintToString(c.args);
    EXPECT_EQ(end->text.substr(0, end->text.find('\n')), c.first)
        << ::testing::PrintToString(c.args);
    // A bad command line is followed by the usage, --version by nothing.
    const bool usage = c.args.front() != "--version";
    EXPECT_EQ(end->text.find("Usage: kestrane") != std::string::npos, usage) << end->text;
    EXPECT_EQ(end->text.ends_with(kLines), usage) << end->text;
  }
}

// The tags of the manual page's OPTIONS, roff's escaped dashes as dashes.
std::vector<std::string> ManualOptionTags() {
  const std::vector<std::string> lines = test::ManualSection("OPTIONS");
  std::vector<std::string> tags;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string tag = lines[i + 1];
    for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;) tag.erase(at, 1);
    tags.push_back(tag);
  }
  return tags;
}

// Whether `tag` holds `name` as a word of its own: after a blank or a quote,
// before a blank, a quote or the value's "=".
bool TagNames(const std::string& tag, const std::string& name) {
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    if ((at == 0 || tag[at - 1] == ' ' || tag[at - 1] == '"') &&
        (after == tag.size() || tag[after] == ' ' || tag[after] == '"' || tag[after] == '=')) {
      return true;
    }
  }
  return false;
}

TEST(Options, TheManualPageDescribesEveryOptionOfTheUsage) {
  const auto parsed = ParseOptions({"--help"}, kLines);
  const OptionsExit* end = std::get_if<OptionsExit>(&parsed);
  ASSERT_NE(end, nullptr);
  const std::vector<std::string> tags = ManualOptionTags();
  ASSERT_FALSE(tags.empty());
  // The options are the words that begin with a dash on the lines of the
  // usage that begin with one; a description beside them names none.
  std::istringstream usage(end->text);
  for (std::string line; std::getline(usage, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word[0] != '-') continue;
      const std::string name = word.substr(0, word.find('='));
      EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) {
        return TagNames(tag, name);
      })) << name;
    }
  }
}

}  // namespace
}  // namespace kestrane
