// Recordings: a game played on the real clock, recorded with --record, plays
// again from the recording alone on the virtual clock, in another directory,
// with no line opened: the same screens at the same moments, the same score
// file.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/run_game.h"
#include "support/files.h"
#include "support/net.h"
#include "support/xvfb.h"

namespace kestrane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRecording = "rec.txt";

// Plays `recording` in a directory of its own.
RunningGame StartReplay(Game& game, const std::string& recording) {
  game.Put(kRecording, recording);
  return game.Exec({"--video=none", "--clock=virtual", std::string("--script=") + kRecording});
}

// Waits until `name` in the game's directory holds `size` bytes.
bool WaitForFile(const Game& game, const std::string& name, std::size_t size, int seconds) {
  for (int waited = 0; waited < seconds * 100; ++waited) {
    std::error_code ignored;
    if (std::filesystem::file_size(game.dir() / name, ignored) == size) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A Single battle steered by timed keys, its screen taken several times, then
// surrender and quit.
constexpr const char* kSingleBattle =
    "wait 500\ntap F2\n"
    "wait 1000\ndump-vram a.vram\n"
    "press Up\nwait 700\nrelease Up\npress Alt\nwait 900\nrelease Alt\n"
    "press Right\nwait 400\npress Ctrl\nwait 100\nrelease Ctrl\nrelease Right\n"
    "wait 600\ndump-vram b.vram\n"
    "tap F10\nwait 1500\ndump-vram c.vram\n"
    "tap Esc\nwait 1500\ndump-text menu.txt\ntap F8\n"
    "at-exit dump-vram end.vram\n";

// Plays `recorded`'s recording in a directory of its own, and expects the
// files `names` there as the recorded run left them.
void ExpectPlaysAgain(const GameRun& recorded, std::initializer_list<const char*> names) {
  Game again;
  const GameRun replayed = StartReplay(again, recorded.File(kRecording)).Wait(60);
  ASSERT_EQ(replayed.exitCode, 0) << replayed.stderrText;
  for (const char* name : names) {
    ASSERT_TRUE(recorded.Has(name)) << name;
    EXPECT_TRUE(replayed.Has(name)) << name;
    EXPECT_EQ(recorded.File(name), replayed.File(name)) << name;
  }
}

// The host is held up for a moment in the middle (the program stopped and
// continued), as a busy or suspended machine holds a game up: the replay
// is held up at the same point.
TEST(Replay, ARealClockSingleBattlePlaysAgainExactly) {
  Game played;
  RunningGame playing = played.Start(kSingleBattle, {"--clock=real", "--record=rec.txt"});
  std::this_thread::sleep_for(3s);
  playing.Signal(SIGSTOP);
  std::this_thread::sleep_for(300ms);
  playing.Signal(SIGCONT);
  const GameRun recorded = playing.Wait(30);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.stderrText;
  const std::string recording = recorded.File(kRecording);
  EXPECT_NE(recording.find("\nlate "), std::string::npos) << recording;
  ExpectPlaysAgain(recorded,
                   {"a.vram", "b.vram", "c.vram", "menu.txt", "end.vram", "KESTRANE.SCO"});
}

// Killed in the middle of the battle: every line written so far is whole, and
// the replay goes the same way up to there.
TEST(Replay, ARecordingCutByAKillPlaysUpToWhereItStopped) {
  Game played;
  RunningGame playing = played.Start(
      "wait 500\ntap F2\nwait 800\npress Left\nwait 600\nrelease Left\npress Alt\nwait 500\n"
      "dump-vram cut.vram\nrelease Alt\ntap Esc\nwait 300\ndump-vram menu.vram\nwait 60000\n",
      {"--clock=real", "--record=rec.txt"});
  ASSERT_TRUE(WaitForFile(played, "menu.vram", 16384, 20));
  std::this_thread::sleep_for(200ms);
  playing.Signal(SIGKILL);
  const GameRun recorded = playing.Wait(10);
  ASSERT_EQ(recorded.exitCode, 128 + SIGKILL);
  const std::string recording = recorded.File(kRecording);
  ASSERT_FALSE(recording.empty());
  EXPECT_EQ(recording.back(), '\n');

  // Left alone after the recording's end, the menu ends the program when
  // nobody touches it.
  ExpectPlaysAgain(recorded, {"cut.vram", "menu.vram"});
}

// The settings and score files cannot be written where the game is recorded
// (a directory stands under each name): the replay, in a directory where
// they could be, shows the same Disk Error boxes at the same moments and
// writes neither file.
TEST(Replay, FailedWritesFailAgainInTheReplay) {
  Game played;
  for (const char* name : {"KESTRANE.SET", "KESTRANE.SCO"})
    std::filesystem::create_directory(played.dir() / name);
  const GameRun recorded = played.Run(
      "wait 500\ntap F5\nwait 500\ndump-vram set.vram\nwait 1500\ntap F8\n"
      "wait 700\ndump-vram sco.vram\nat-exit dump-vram end.vram\n",
      {"--clock=real", "--record=rec.txt"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.stderrText;
  const std::string recording = recorded.File(kRecording);
  for (const char* line : {"\nfile KESTRANE.SET unwritten\n", "\nfile KESTRANE.SCO unwritten\n"})
    EXPECT_NE(recording.find(line), std::string::npos) << recording;
  for (const char* dump : {"set.vram", "sco.vram"}) {
    const std::string vram = recorded.File(dump);
    std::string chars;
    for (std::size_t at = 0; at < vram.size(); at += 2) chars += vram[at];
    EXPECT_NE(chars.find("Disk Error"), std::string::npos) << dump;
  }

  Game again;
  const GameRun replayed = StartReplay(again, recording).Wait(60);
  ASSERT_EQ(replayed.exitCode, 0) << replayed.stderrText;
  for (const char* name : {"set.vram", "sco.vram", "end.vram"})
    EXPECT_EQ(recorded.File(name), replayed.File(name)) << name;
  for (const char* name : {"KESTRANE.SET", "KESTRANE.SCO", "KESTRANE.SCO.lock"})
    EXPECT_FALSE(replayed.Has(name)) << name;
  EXPECT_NE(replayed.stderrText.find("kestrane: cannot write KESTRANE.SCO: "), std::string::npos)
      << replayed.stderrText;
}

// A recording is a script: edited by hand, a line that cannot be understood
// is refused as in any script, before anything runs.
TEST(Replay, AHandEditedRecordingWithABadLineIsRefused) {
  Game played;
  const GameRun recorded = played.Run("wait 500\ntap F8\n", {"--clock=real", "--record=rec.txt"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.stderrText;
  const std::string recording = recorded.File(kRecording);
  const struct {
    const char* line;
    const char* why;
  } kBad[] = {
      {"com1 receive 4g", "receive needs hexadecimal bytes"},
      {"com1 receive", "receive needs hexadecimal bytes"},
      {"com1 carrier maybe", "com1 takes receive"},
      {"com5 receive 41", "unknown command"},
      {"press A 'ab'", "what the key typed must be quoted"},
      {"compose ''", "compose needs a quoted character"},
      {"wait 1.2345", "wait needs milliseconds"},
      {"late soon", "late needs milliseconds"},
      {"file KESTRANE.SET 0", "file needs a name"},
      {"start-time 25:00:00", "start-time must be HH:MM:SS"},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.line);
    // In place of the recording's first wait.
    std::string edited = recording;
    const std::size_t at = edited.find("\nwait ");
    ASSERT_NE(at, std::string::npos) << recording;
    const auto lineNumber =
        std::count(edited.begin(), edited.begin() + static_cast<std::ptrdiff_t>(at) + 1, '\n') + 1;
    edited.replace(at + 1, edited.find('\n', at + 1) - at - 1, bad.line);
    Game again;
    const GameRun replayed = StartReplay(again, edited).Wait(10);
    EXPECT_EQ(replayed.exitCode, 2);
    EXPECT_NE(replayed.stderrText.find(std::string(kRecording) + ":" + std::to_string(lineNumber) +
                                       ": " + bad.why),
              std::string::npos)
        << replayed.stderrText;
    EXPECT_FALSE(replayed.Has("KESTRANE.SCO"));
  }
}

// A duel between two programs over tcp:, both on the real clock and both
// recorded. Each side's recording alone plays that side's view of the whole
// duel again: no socket is opened (the two programs are gone, their port is
// closed), the line is fed from the recording.
TEST(Replay, OneSideOfATcpDuelPlaysAgainWithoutTheOther) {
  const test::ReservedPort reserved;
  const std::string port = std::to_string(reserved.port());
  Game leaver;
  Game winner;
  leaver.Put("KESTRANE.SET", test::SettingsFile{.warMode = 1, .codename = "Alpha"}.Bytes());
  winner.Put("KESTRANE.SET", test::SettingsFile{.warMode = 1, .codename = "Bravo"}.Bytes());
  RunningGame leaving = leaver.Start(
      "wait 1000\ntap F2\nwait 1500\npress F10\nwait 300\nrelease F10\nwait 1000\n"
      "dump-vram battle.vram\npress Esc\nwait 500\nrelease Esc\nwait 3000\ntap F8\n"
      "at-exit dump-vram end.vram\n",
      {"--clock=real", "--record=rec.txt", "--com1=listen:127.0.0.1:" + port});
  RunningGame winning = winner.Start(
      "wait 1000\ntap F2\nwait 1500\npress Up\nwait 500\nrelease Up\npress Alt\nwait 800\n"
      "release Alt\ndump-vram battle.vram\nwait 3700\ntap F8\nat-exit dump-vram end.vram\n",
      {"--clock=real", "--record=rec.txt", "--com1=tcp:127.0.0.1:" + port});
  const GameRun left = leaving.Wait(40);
  const GameRun won = winning.Wait(40);
  ASSERT_EQ(left.exitCode, 0) << left.stderrText;
  ASSERT_EQ(won.exitCode, 0) << won.stderrText;
  EXPECT_EQ(test::ReadScoreRow(won.File("KESTRANE.SCO"), 5).kills, 1);

  for (const GameRun* side : {&left, &won}) {
    const std::string recording = side->File(kRecording);
    EXPECT_NE(recording.find("com1 wired "), std::string::npos);
    EXPECT_NE(recording.find("com1 receive "), std::string::npos);
    ExpectPlaysAgain(*side, {"battle.vram", "end.vram", "KESTRANE.SCO"});
  }
}

// Played in the window, with real X key events (xdotool) into it, on the real
// clock; the recording plays the same game again headless.
TEST(Replay, AGamePlayedInTheWindowPlaysAgainExactly) {
  for (const char* tool : {"xdotool"}) {
    if (!test::HasTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  if (!test::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << server.reason();
  Game played;
  // The script only takes the screen as the keys come in from the server.
  played.Put("s.txt",
             "wait 2500\ndump-vram a.vram\nwait 2000\ndump-vram b.vram\n"
             "at-exit dump-vram end.vram\n");
  RunningGame playing = played.Exec(
      {"--video=sdl", "--clock=real", "--script=s.txt", "--record=rec.txt"},
      {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}});
  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  ASSERT_EQ(std::system((xdotool + "search --sync --name Kestrane windowfocus --sync").c_str()), 0);
  for (const char* keys :
       {"sleep 0.5 key F2 sleep 1", "keydown Up sleep 0.6 keyup Up keydown Alt_L sleep 0.7",
        "keyup Alt_L keydown Right sleep 0.3 key Control_L keyup Right sleep 1.5",
        "keydown Escape sleep 0.5 keyup Escape sleep 1.5", "type Hi", "sleep 0.3 key F8"}) {
    ASSERT_EQ(std::system((xdotool + keys).c_str()), 0) << keys;
  }
  const GameRun recorded = playing.Wait(30);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.stderrText;
  const std::string recording = recorded.File(kRecording);
  EXPECT_NE(recording.find("press Up"), std::string::npos) << recording;
  ExpectPlaysAgain(recorded, {"a.vram", "b.vram", "end.vram", "KESTRANE.SCO"});
}

}  // namespace
}  // namespace kestrane::e2e
