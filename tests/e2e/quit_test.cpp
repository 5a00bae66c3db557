// A quit request in every screen of the whole program: SIGTERM, SIGHUP or the
// window's close button (a script's close), also while Alt is held (as when
// Alt+F4 closes the window) and while keys still come after the request. Each
// ends the program in order through its exit path: exit code 0 within a
// couple of seconds, the score file written, a battle booked.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// From the request to the end: a screen leaves at once, the menu a key
// repeat (half a second) later; a screen inside a screen adds a repeat.
// Room for a loaded machine; a program that misses the request never ends.
constexpr milliseconds kQuitBound{2000};

struct Screen {
  const char* name;
  test::SettingsFile settings;
  std::vector<std::string> args;
  std::string enter;  // the script that reaches the screen
  std::string shows;  // what the text screen shows there; empty in graphics mode
  // The main menu ends by its idle time-out before a signal sent on the
  // virtual clock arrives (its two minutes pass in a moment).
  bool virtualClock = true;
  bool battle = false;  // a battle is fought when the quit comes
};

test::SettingsFile WithMode(std::uint8_t warMode, std::uint8_t hayesModem, std::uint8_t bbsDoor) {
  test::SettingsFile settings;
  settings.warMode = warMode;
  settings.hayesModem = hayesModem;
  settings.bbsDoor = bbsDoor;
  return settings;
}

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> kScreens = {
      {"MainMenu", {}, {}, "wait 500\n", "Quit to DOS", false},
      {"Instructions", {}, {}, "wait 500\ntap F1\nwait 300\n", "Keys used in the actual game"},
      {"LineSettings", {}, {}, "wait 500\ntap F3\nwait 300\n", "Current Line Settings"},
      {"WarSettings", {}, {}, "wait 500\ntap F4\nwait 300\n", "War Settings"},
      // Up from the first row goes round to the codename, whose field then edits.
      {"WarSettingsCodename",
       {},
       {},
       "wait 500\ntap F4\nwait 300\ntap Up\nwait 100\ntype Ace\nwait 300\n",
       "Acenymous_"},
      {"ViewScores", {}, {}, "wait 500\ntap F7\nwait 300\n", "Current High Scores"},
      {"Terminal", {}, {}, "wait 500\ntap F6\nwait 300\n", "ESC=Return"},
      // The terminal first resets the Hayes modem (about a second).
      {"Dialling",
       WithMode(0, 1, 0),
       {"--com1=modem"},
       "wait 500\ntap F6\nwait 2500\ntap F1\nwait 300\n",
       "Number to Dial"},
      {"DuelWaitingForPeer", WithMode(1, 0, 0), {}, "wait 500\ntap F2\nwait 1000\n", ""},
      {"SingleBattle", {}, {}, "wait 500\ntap F2\nwait 1500\n", "", true, true},
      {"DoorAreYouSure",
       WithMode(0, 0, 1),
       {},
       "wait 500\ntap Esc\nwait 300\n",
       "Are you sure? (Y/N)"},
  };
  return kScreens;
}

enum class QuitBy { kSigterm, kSighup, kClose, kCloseWithAltHeld, kCloseThenKeys };

// What the script does once the screen is reached; a signal comes from the test.
std::string QuitScript(QuitBy by) {
  switch (by) {
    case QuitBy::kClose:
      return "close\n";
    case QuitBy::kCloseWithAltHeld:
      return "press Alt\nwait 50\nclose\n";
    // F1 would open the instructions, which wait for a key.
    case QuitBy::kCloseThenKeys:
      return "close\nwait 50\ntap F1\nwait 50\ntype n\n";
    default:
      return "";
  }
}

struct QuitCase {
  const Screen* screen;
  bool realClock;
  QuitBy by;
};

std::vector<QuitCase> Cases() {
  std::vector<QuitCase> cases;
  for (const Screen& screen : Screens()) {
    for (const bool realClock : {false, true}) {
      if (!realClock && !screen.virtualClock) continue;
      for (const QuitBy by : {QuitBy::kSigterm, QuitBy::kSighup, QuitBy::kClose,
                              QuitBy::kCloseWithAltHeld, QuitBy::kCloseThenKeys}) {
        cases.push_back({&screen, realClock, by});
      }
    }
  }
  return cases;
}

std::string Name(const QuitCase& c) {
  const char* const ways[] = {"Sigterm", "Sighup", "Close", "CloseWithAltHeld", "CloseThenKeys"};
  return std::string(c.screen->name) + (c.realClock ? "Real" : "Virtual") +
         ways[static_cast<int>(c.by)];
}
std::string CaseName(const ::testing::TestParamInfo<QuitCase>& info) { return Name(info.param); }
void PrintTo(const QuitCase& c, std::ostream* out) { *out << Name(c); }

bool WaitForFile(const std::filesystem::path& path, int seconds) {
  for (int waited = 0; waited < seconds * 1000; waited += 5) {
    if (std::filesystem::exists(path)) return true;
    ::usleep(5000);
  }
  return false;
}

class QuitEverywhere : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitEverywhere, EndsInOrder) {
  const QuitCase& c = GetParam();
  const Screen& screen = *c.screen;
  Game game;
  game.Put("KESTRANE.SET", screen.settings.Bytes());
  std::vector<std::string> args = screen.args;
  if (c.realClock) args.push_back("--clock=real");
  RunningGame running = game.Start(
      screen.enter + "dump-text ready.txt\n" + QuitScript(c.by) + "wait 100000000\n", args);
  ASSERT_TRUE(WaitForFile(game.dir() / "ready.txt", 30)) << "the screen was never reached";
  const SteadyClock::time_point quit = SteadyClock::now();
  if (c.by == QuitBy::kSigterm) running.Signal(SIGTERM);
  if (c.by == QuitBy::kSighup) running.Signal(SIGHUP);
  const GameRun run = running.Wait(20);
  const auto quitToEnd = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - quit);

  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_LT(quitToEnd, kQuitBound) << quitToEnd.count() << " ms";
  EXPECT_NE(run.File("ready.txt").find(screen.shows), std::string::npos) << run.File("ready.txt");
  const std::string scores = run.File("KESTRANE.SCO");
  ASSERT_EQ(scores.size(), test::kScoreFileBytes);
  int deaths = 0;
  for (int row = 1; row <= 14; ++row) deaths += test::ReadScoreRow(scores, row).deaths;
  EXPECT_EQ(deaths, screen.battle ? 1 : 0) << "a battle ends as a surrender, booked";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, QuitEverywhere, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace kestrane::e2e
