// Two copies of the game fight a duel over loopback TCP: one listens, the
// other dials. Both run headless on the real clock, so that the two programs'
// times agree the way two PCs' would.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_game.h"
#include "support/files.h"
#include "support/net.h"

namespace kestrane::e2e {
namespace {

// A duel settings file: War Mode Duel, Key Damp Yes, "Fast", COM1.
std::string DuelSettings(const std::string& codename) {
  return test::SettingsFile{.warMode = 1, .codename = codename}.Bytes();
}

// Both press F2 at the same moment and meet; a few seconds into the battle
// the listening side holds ESC. It books a death against the dialler's
// codename; the dialler sees the opponent leave, wins 40 frames later and
// books a kill. Each side leaves its menu with F8 afterwards.
TEST(DuelE2e, TheLeaverLosesAndTheOtherSideWins) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Game leaver;
  Game winner;
  leaver.Put("KESTRANE.SET", DuelSettings("Alpha Leader"));
  winner.Put("KESTRANE.SET", DuelSettings("Bravo"));

  RunningGame leaving = leaver.Start(
      "wait 1000\ntap F2\n"
      "wait 1500\npress F10\nwait 300\nrelease F10\n"
      "wait 1000\npress Esc\nwait 500\nrelease Esc\n"
      "wait 3000\ntap F8\n",
      {"--clock=real", "--com1=listen:127.0.0.1:" + std::to_string(port)});
  RunningGame winning = winner.Start(
      "wait 1000\ntap F2\n"
      "wait 1500\npress Up\nwait 500\nrelease Up\n"
      "wait 4500\ntap F8\n",
      {"--clock=real", "--com1=tcp:127.0.0.1:" + std::to_string(port)});

  const GameRun left = leaving.Wait(25);
  const GameRun won = winning.Wait(25);
  ASSERT_EQ(left.exitCode, 0) << left.stderrText;
  ASSERT_EQ(won.exitCode, 0) << won.stderrText;

  // The duel rows are sorted by name at exit; each side met one opponent.
  const test::ScoreRow lost = test::ReadScoreRow(left.File("KESTRANE.SCO"), 5);
  EXPECT_EQ(lost.name, "Bravo");
  EXPECT_EQ(lost.deaths, 1);
  EXPECT_EQ(lost.kills, 0);
  const test::ScoreRow win = test::ReadScoreRow(won.File("KESTRANE.SCO"), 5);
  EXPECT_EQ(win.name, "Alpha Leader");
  EXPECT_EQ(win.deaths, 0);
  EXPECT_EQ(win.kills, 1);
}

}  // namespace
}  // namespace kestrane::e2e
