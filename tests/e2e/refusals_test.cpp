// The whole program refuses at once what it cannot run: a script it cannot
// read or understand, and a window with no display to show it on.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_game.h"

namespace kestrane::e2e {
namespace {

// Long enough for a refusal; a run that goes on instead is killed (137).
constexpr int kRefusalSeconds = 20;

TEST(BadScript, EndsTheRunNamingTheLineInOneShortLine) {
  using namespace std::string_literals;
  struct Case {
    std::string script, message;
  };
  const Case kCases[] = {
      {"wait 10\0junk\nclose\n"s, "kestrane: script.txt:1: NUL byte: wait 10\\x00junk\n"},
      {"close\nwait 1" + std::string(1 << 20, '0') + "\n",
       "kestrane: script.txt:2: wait needs milliseconds: wait 1" + std::string(94, '0') +
           "\u2026\n"},
  };
  for (const Case& c : kCases) {
    Game game;
    const GameRun run = game.Start(c.script).Wait(kRefusalSeconds);
    EXPECT_EQ(run.exitCode, 2);
    // Not EXPECT_EQ: a message that echoes the megabyte would flood the log.
    EXPECT_TRUE(run.stderrText == c.message) << run.stderrText.substr(0, 300);
  }
}

TEST(BadScript, ADirectoryIsRefused) {
  Game game;
  std::filesystem::create_directory(game.dir() / "keys");
  const GameRun run =
      game.Exec({"--video=none", "--clock=virtual", "--script=keys"}).Wait(kRefusalSeconds);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.stderrText, "kestrane: cannot read script keys: Is a directory\n");
}

// What cannot be a script or a recording is refused at once, never waited
// on (a FIFO's open would wait for its other end) nor read without end.
TEST(BadFile, AFifoDeviceOrHugeFileIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::string option, message;
  };
  const Case kCases[] = {
      {"FifoScript", "--script=fifo", "kestrane: cannot read script fifo: not a regular file\n"},
      {"ZeroScript", "--script=/dev/zero",
       "kestrane: cannot read script /dev/zero: not a regular file\n"},
      {"HugeScript", "--script=huge",
       "kestrane: cannot read script huge: longer than 32 MiB, not a script\n"},
      {"FifoWav", "--wav=fifo", "kestrane: --wav: cannot write fifo\n"},
      {"FifoRecording", "--record=fifo",
       "kestrane: --record: cannot write fifo: not a regular file\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Game game;
    ASSERT_EQ(::mkfifo((game.dir() / "fifo").c_str(), 0600), 0);
    game.Put("huge", std::string((32 << 20) + 1, '#'));
    const auto started = std::chrono::steady_clock::now();
    const GameRun run =
        game.Exec({"--video=none", "--clock=virtual", c.option}).Wait(kRefusalSeconds);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.stderrText, c.message);
  }
}

// As over SSH on a server: no X or Wayland display, a runtime directory with
// no compositor in it.
std::map<std::string, std::string> NoDisplay(const Game& game, const std::string& driver = "") {
  return {{"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""},
          {"XDG_RUNTIME_DIR", game.dir().string()},
          {"SDL_VIDEODRIVER", driver}};
}

// Also while recording: the recording is closed whole (its header and no
// sound), and the exit code stays 2 in the sanitizer build too.
TEST(NoDisplay, TheWindowHostSaysSoAndEnds) {
  const std::vector<std::string> kVideo[] = {{}, {"--video=sdl"}, {"--video=sdl", "--wav=out.wav"}};
  for (const auto& video : kVideo) {
    Game game;
    game.Put("script.txt", "close\n");
    std::vector<std::string> args = {"--clock=virtual", "--script=script.txt"};
    args.insert(args.end(), video.begin(), video.end());
    const GameRun run = game.Exec(args, NoDisplay(game)).Wait(kRefusalSeconds);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(
        run.stderrText,
        "kestrane: no display: run it in a desktop session, or use --video=none with a script\n");
    if (video.size() > 1) {
      EXPECT_EQ(run.File("out.wav").size(), 44u);
    }
  }
}

// A driver chosen on purpose is the user's business: the run goes on. (Not
// "offscreen": the sanitizer build finds leaks in the Mesa EGL it loads.)
TEST(NoDisplay, AnInvisibleDriverChosenOnPurposeRuns) {
  Game game;
  game.Put("script.txt", "wait 500\ndump-text menu.txt\nclose\n");
  const GameRun run =
      game.Exec({"--video=sdl", "--clock=virtual", "--script=script.txt"}, NoDisplay(game, "dummy"))
          .Wait(kRefusalSeconds);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_NE(run.File("menu.txt").find("Quit to DOS"), std::string::npos);
}

// A real window on a display of its own, closed: exit code 0, also in the
// sanitizer build, whose leak check must not count what the desktop's
// libraries keep.
TEST(Window, ClosedEndsWithZero) {
  const std::string xvfbRun = "/usr/bin/xvfb-run";
  if (::access(xvfbRun.c_str(), X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
  Game game;
  game.Put("script.txt", "wait 500\ndump-text menu.txt\nclose\n");
  const GameRun run =
      game.Exec({"--video=sdl", "--clock=virtual", "--script=script.txt"},
                {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "x11"}}, {xvfbRun, "-a"})
          .Wait(60);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_NE(run.File("menu.txt").find("Quit to DOS"), std::string::npos);
}

}  // namespace
}  // namespace kestrane::e2e
