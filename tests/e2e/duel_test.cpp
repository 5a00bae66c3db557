// Two copies of the game fight a duel over loopback TCP: one listens, the
// other dials; or both call the same number at a kestrane-exchange. Both run
// headless on the real clock, so that the two programs' times agree the way
// two PCs' would.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/run_game.h"
#include "support/exchange.h"
#include "support/files.h"
#include "support/net.h"

namespace kestrane::e2e {
namespace {

// A duel settings file: War Mode Duel, Key Damp Yes, "Fast", COM1.
std::string DuelSettings(const std::string& codename) {
  return test::SettingsFile{.warMode = 1, .codename = codename}.Bytes();
}

// Both press F2 at the same moment and meet; some time into the battle the
// listening side holds ESC. It books a death against the dialler's codename;
// the dialler sees the opponent leave, wins 40 frames later and books a kill.
// Each side leaves its menu with F8 afterwards: the winner's F8 comes a few
// seconds after the leave, so it quits only if it is back in its menu by then.
// Over telnet lines the two programs meet and play alike: the answering side's
// offers change no byte of the game's stream. At an exchange neither listens:
// the two call one number and are joined.
struct DuelCase {
  const char* name;
  const char* line;          // added to both LINE options
  const char* number;        // both call it at an exchange, or null for listen and tcp
  const char* leaverBattle;  // the leaver's keys from battle start to its ESC
  const char* winnerBattle;  // the winner's keys, then the wait up to its F8
};

class DuelE2e : public testing::TestWithParam<DuelCase> {};

std::string CaseName(const testing::TestParamInfo<DuelCase>& c) { return c.param.name; }

TEST_P(DuelE2e, TheLeaverLosesAndTheOtherSideWins) {
  const DuelCase& c = GetParam();
  const test::ReservedPort reserved;
  const std::string port = std::to_string(reserved.port());
  std::optional<test::ExchangeServer> exchange;
  std::string leaverLine = "--com1=listen:127.0.0.1:" + port + c.line;
  std::string winnerLine = "--com1=tcp:127.0.0.1:" + port + c.line;
  if (c.number) {
    exchange.emplace();
    leaverLine = winnerLine =
        "--com1=exchange:127.0.0.1:" + std::to_string(exchange->tcp_port()) + "/" + c.number;
  }
  Game leaver;
  Game winner;
  leaver.Put("KESTRANE.SET", DuelSettings("Alpha Leader"));
  winner.Put("KESTRANE.SET", DuelSettings("Bravo"));

  RunningGame leaving = leaver.Start(std::string("wait 1000\ntap F2\n") + c.leaverBattle +
                                         "press Esc\nwait 500\nrelease Esc\nwait 3000\ntap F8\n",
                                     {"--clock=real", leaverLine});
  RunningGame winning =
      winner.Start(std::string("wait 1000\ntap F2\n") + c.winnerBattle + "tap F8\n",
                   {"--clock=real", winnerLine});

  const GameRun left = leaving.Wait(40);
  const GameRun won = winning.Wait(40);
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

// A few seconds of steering: the leaver speeds up, the winner climbs.
constexpr const char* kShortLeaver = "wait 1500\npress F10\nwait 300\nrelease F10\nwait 1000\n";
constexpr const char* kShortWinner = "wait 1500\npress Up\nwait 500\nrelease Up\nwait 4500\n";

INSTANTIATE_TEST_SUITE_P(
    Duels, DuelE2e,
    testing::Values(DuelCase{"Short", "", nullptr, kShortLeaver, kShortWinner},
                    DuelCase{"ShortOverTelnet", ",telnet", nullptr, kShortLeaver, kShortWinner},
                    DuelCase{"ShortThroughAnExchange", "", "4711", kShortLeaver, kShortWinner},
                    // Number 0 joins the next two callers, strangers.
                    DuelCase{"ShortAtTheOpenTable", "", "0", kShortLeaver, kShortWinner},
                    // 15 s without steering: the two fly apart, far out of each
                    // other's radar range (about 900 frames, the 16-bit world
                    // left behind); the winner's F8 comes 3 s after the leave.
                    DuelCase{"LongWithoutSteering", "", nullptr, "wait 16500\n", "wait 19500\n"}),
    CaseName);

}  // namespace
}  // namespace kestrane::e2e
