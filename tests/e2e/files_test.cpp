// The settings and score files in a directory that others write into too: a
// door directory shared by two BBS nodes, or by a hostile user.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "scores/scores.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

namespace fs = std::filesystem;

bool Shows(const std::string& dump, const std::string& text) {
  return dump.find(text) != std::string::npos;
}

Scores ScoresIn(const GameRun& run) {
  const std::string file = run.File(kScoreFileName);
  return DecodeScores(std::vector<std::uint8_t>(file.begin(), file.end()));
}

std::string ImageText(const Scores& scores) {
  const ScoresImage image = EncodeScores(scores);
  return {image.begin(), image.end()};
}

// One Single battle against one enemy, given up by closing the window: a
// death in row 1.
const std::string kOneBattle = "wait 300\ntap F2\nwait 1000\nclose\n";

TEST(FilesE2e, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
  // What lies under each name at start; each stays as it was.
  enum class Node { Missing, Fifo, LinkToNull };
  struct Case {
    Node settings, scores;
  };
  const Case cases[] = {
      {Node::Fifo, Node::Missing},
      {Node::Missing, Node::Fifo},
      {Node::LinkToNull, Node::LinkToNull},
  };
  for (const Case& c : cases) {
    Game game;
    auto make = [&game](Node node, const std::string& name) {
      const fs::path path = game.dir() / name;
      if (node == Node::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      }
      if (node == Node::LinkToNull) fs::create_symlink("/dev/null", path);
    };
    make(c.settings, "KESTRANE.SET");
    make(c.scores, kScoreFileName);
    const GameRun run =
        game.Start(
                "wait 300\ntap F4\nwait 100\ndump-text war.txt\ntap Esc\n"
                "wait 100\ntap F5\nwait 500\ndump-text saved.txt\nwait 1500\ntap Esc\n")
            .Wait(30);
    const std::string what = std::to_string(static_cast<int>(c.settings)) + "/" +
                             std::to_string(static_cast<int>(c.scores));
    ASSERT_EQ(run.exitCode, 0) << what << run.stderrText;
    // The defaults, as for a missing file.
    EXPECT_TRUE(Shows(run.File("war.txt"), "Codename : Anonymous")) << what;
    // Saving the settings over a FIFO or a device is a failed write.
    EXPECT_EQ(Shows(run.File("saved.txt"), "Disk Error"), c.settings != Node::Missing) << what;
    auto kept = [&run](Node node, const std::string& name) {
      const fs::path path = run.dir / name;
      if (node == Node::Fifo) return fs::is_fifo(fs::symlink_status(path));
      if (node == Node::LinkToNull)
        return fs::is_symlink(path) && fs::read_symlink(path) == "/dev/null";
      return fs::is_regular_file(fs::symlink_status(path));
    };
    EXPECT_TRUE(kept(c.settings, "KESTRANE.SET")) << what;
    EXPECT_TRUE(kept(c.scores, kScoreFileName)) << what;
  }
}

TEST(FilesE2e, LinksPlantedAtTheOldTemporaryNamesLeadNowhere) {
  Game game;
  game.Put("target-set", "the settings link's target");
  game.Put("target-sco", "the score link's target");
  fs::create_symlink(game.dir() / "target-set", game.dir() / "KESTRANE.SET.tmp");
  fs::create_symlink(game.dir() / "target-sco", game.dir() / (kScoreFileName + ".tmp"));
  const GameRun run = game.Run("wait 300\ntap F5\nwait 100\ntap Esc\n");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(run.File("target-set"), "the settings link's target");
  EXPECT_EQ(run.File("target-sco"), "the score link's target");
  EXPECT_EQ(run.File("KESTRANE.SET"), test::DefaultSettingsFile());
  EXPECT_EQ(run.File(kScoreFileName).size(), kScoresBytes);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(run.dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"KESTRANE.SCO", "KESTRANE.SCO.lock", "KESTRANE.SCO.tmp",
                                      "KESTRANE.SET", "KESTRANE.SET.tmp", "script.txt",
                                      "stderr.txt", "target-sco", "target-set"}));
}

TEST(FilesE2e, ARunAloneChangesOnlyItsBattlesRowAndACounterWraps) {
  // A table as a long-used directory holds it: sorted duel rows, bytes past
  // the names' ends that are not zero, and row 1's counters at their largest.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Scores planted = DecodeScores({});
  for (const char* name : {"Ann", "Bob", "Cy"}) {
    ScoreName& row = planted.Names[static_cast<std::size_t>(kSingleRows + (name[0] - 'A'))];
    row.chars.fill('#');
    row.Assign(name);
  }
  planted.Kills[5] = 40000;
  planted.Deaths[5] = -3;
  planted.Kills[0] = kMax;
  planted.Deaths[0] = kMax;
  Game game;
  game.Put(kScoreFileName, ImageText(planted));
  const GameRun run = game.Run(kOneBattle);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;

  // Booked, the death wrapping to -2^31; no shot was fired, so no points.
  Scores expected = planted;
  expected.Deaths[0] = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(run.File(kScoreFileName), ImageText(expected));
}

TEST(FilesE2e, TwoProgramsInOneDirectoryBothBook) {
  // Both load the table at start; the first books and ends while the other
  // is still in its battle, then the other books and ends.
  Game first;
  Game second = Game::Beside(first, "second");
  RunningGame a = first.Start(kOneBattle, {"--clock=real"});
  RunningGame b = second.Start("wait 300\ntap F2\nwait 3000\nclose\n", {"--clock=real"});
  const GameRun ranA = a.Wait(60);
  const GameRun ranB = b.Wait(60);
  ASSERT_EQ(ranA.exitCode, 0) << ranA.stderrText;
  ASSERT_EQ(ranB.exitCode, 0) << ranB.stderrText;
  EXPECT_EQ(ScoresIn(ranB).Deaths[0], 2);
}

// A score file that cannot be written is said on standard error, naming the
// file and the reason, besides the Disk Error box that a headless run never
// shows; the run still ends as it would.
TEST(FilesE2e, AScoreFileThatCannotBeWrittenIsSaid) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& at);
  };
  const Case kCases[] = {
      {"Fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"Directory", [](const fs::path& at) { fs::create_directory(at); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Game game;
    c.plant(game.dir() / kScoreFileName);
    const GameRun run = game.Run(kOneBattle);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(Shows(run.stderrText, "kestrane: cannot write KESTRANE.SCO: not a regular file\n"))
        << run.stderrText;
  }
}

// Holds the score file's lock as another program would, until dropped.
class HeldLock {
 public:
  explicit HeldLock(const Game& game)
      : fd_(::open((game.dir() / "KESTRANE.SCO.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC,
                   0644)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

const std::string kWaitingForTheLock =
    "kestrane: KESTRANE.SCO.lock is held by another program; waiting for it\n";

// Four nodes of a BBS in one directory, three battles each, while a fifth
// program keeps the lock a long while: each waits, says so once, and every
// battle is booked once the lock is free.
TEST(FilesE2e, ProgramsWaitForALockHeldLongAndBookEveryBattle) {
  std::string threeBattles;
  for (int i = 0; i < 3; ++i) threeBattles += "wait 300\ntap F2\nwait 1000\ntap Esc\nwait 3000\n";
  threeBattles += "close\n";
  Game first;
  HeldLock lock(first);
  Game second = Game::Beside(first, "b"), third = Game::Beside(first, "c"),
       fourth = Game::Beside(first, "d");
  std::vector<RunningGame> running;
  for (Game* game : {&first, &second, &third, &fourth})
    running.push_back(game->Start(threeBattles));
  for (RunningGame& r : running) ASSERT_TRUE(r.WaitForStderr(kWaitingForTheLock, 60));
  lock.Release();
  int deaths = 0;
  for (RunningGame& r : running) {
    const GameRun run = r.Wait(60);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, kWaitingForTheLock);
    deaths = ScoresIn(run).Deaths[0];
  }
  EXPECT_EQ(deaths, 12);
}

// A quit signal during the wait ends it: the program ends in order and says
// that the table was not written, rather than write without the lock.
TEST(FilesE2e, ASignalEndsTheWaitForTheLock) {
  Game game;
  HeldLock lock(game);
  RunningGame running = game.Start(kOneBattle);
  ASSERT_TRUE(running.WaitForStderr(kWaitingForTheLock));
  running.Signal(SIGTERM);
  const GameRun run = running.Wait(5);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_TRUE(
      Shows(run.stderrText,
            "kestrane: cannot write KESTRANE.SCO: KESTRANE.SCO.lock is still held by another "
            "program\n"))
      << run.stderrText;
  EXPECT_FALSE(run.Has(kScoreFileName));
}

}  // namespace
}  // namespace kestrane::e2e
