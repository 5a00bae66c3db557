// Two copies of the game fight a duel over loopback TCP: one listens, the
// other dials. Both run headless on the real clock, so that the two programs'
// times agree the way two PCs' would.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/run_game.h"

namespace kestrane::e2e {
namespace {

// A duel settings file: War Mode Duel, Key Damp Yes, "Fast", COM1.
std::string DuelSettings(const std::string& codename) {
  std::string bytes = DefaultSettingsFile();
  bytes[0] = 1;
  bytes[4] = static_cast<char>(codename.size());
  bytes.replace(5, 24, codename + std::string(24 - codename.size(), '\0'));
  return bytes;
}

// The score file: Kills at 0, Deaths at 56 (14 signed 32-bit values each),
// then 14 names of a length byte and 24 characters.
struct Row {
  std::int32_t kills, deaths;
  std::string name;
};
Row ScoreRow(const std::string& file, int row) {
  auto int32 = [&file](std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return static_cast<std::int32_t>(v);
  };
  const auto i = static_cast<std::size_t>(row - 1);
  const std::size_t name = 112 + 25 * i;
  return {int32(4 * i), int32(56 + 4 * i),
          file.substr(name + 1, static_cast<std::uint8_t>(file[name]))};
}

// Both press F2 at the same moment and meet; some time into the battle the
// listening side holds ESC. It books a death against the dialler's codename;
// the dialler sees the opponent leave, wins 40 frames later and books a kill.
// Each side leaves its menu with F8 afterwards: the winner's F8 comes a few
// seconds after the leave, so it quits only if it is back in its menu by then.
// Over telnet lines the two programs meet and play alike: the answering side's
// offers change no byte of the game's stream.
struct DuelCase {
  const char* name;
  const char* line;          // added to both LINE options
  const char* leaverBattle;  // the leaver's keys from battle start to its ESC
  const char* winnerBattle;  // the winner's keys, then the wait up to its F8
};

class DuelE2e : public testing::TestWithParam<DuelCase> {};

std::string CaseName(const testing::TestParamInfo<DuelCase>& c) { return c.param.name; }

TEST_P(DuelE2e, TheLeaverLosesAndTheOtherSideWins) {
  const DuelCase& c = GetParam();
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Game leaver;
  Game winner;
  leaver.Put("KESTRANE.SET", DuelSettings("Alpha Leader"));
  winner.Put("KESTRANE.SET", DuelSettings("Bravo"));

  RunningGame leaving =
      leaver.Start(std::string("wait 1000\ntap F2\n") + c.leaverBattle +
                       "press Esc\nwait 500\nrelease Esc\nwait 3000\ntap F8\n",
                   {"--clock=real", "--com1=listen:127.0.0.1:" + std::to_string(port) + c.line});
  RunningGame winning =
      winner.Start(std::string("wait 1000\ntap F2\n") + c.winnerBattle + "tap F8\n",
                   {"--clock=real", "--com1=tcp:127.0.0.1:" + std::to_string(port) + c.line});

  const GameRun left = leaving.Wait(60);
  const GameRun won = winning.Wait(60);
  ASSERT_EQ(left.exitCode, 0) << left.stderrText;
  ASSERT_EQ(won.exitCode, 0) << won.stderrText;

  // The duel rows are sorted by name at exit; each side met one opponent.
  const Row lost = ScoreRow(left.File("KESTRANE.SCO"), 5);
  EXPECT_EQ(lost.name, "Bravo");
  EXPECT_EQ(lost.deaths, 1);
  EXPECT_EQ(lost.kills, 0);
  const Row win = ScoreRow(won.File("KESTRANE.SCO"), 5);
  EXPECT_EQ(win.name, "Alpha Leader");
  EXPECT_EQ(win.deaths, 0);
  EXPECT_EQ(win.kills, 1);
}

// A few seconds of steering: the leaver speeds up, the winner climbs.
constexpr const char* kShortLeaver = "wait 1500\npress F10\nwait 300\nrelease F10\nwait 1000\n";
constexpr const char* kShortWinner = "wait 1500\npress Up\nwait 500\nrelease Up\nwait 4500\n";

INSTANTIATE_TEST_SUITE_P(
    Duels, DuelE2e,
    testing::Values(DuelCase{"Short", "", kShortLeaver, kShortWinner},
                    DuelCase{"ShortOverTelnet", ",telnet", kShortLeaver, kShortWinner},
                    // 15 s without steering: the two fly apart, far out of each
                    // other's radar range (about 900 frames, the 16-bit world
                    // left behind); the winner's F8 comes 3 s after the leave.
                    DuelCase{"LongWithoutSteering", "", "wait 16500\n", "wait 19500\n"}),
    CaseName);

}  // namespace
}  // namespace kestrane::e2e
