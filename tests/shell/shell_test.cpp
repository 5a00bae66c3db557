// The shell's spine: start-up, the main menu's drawing, keys, requests from
// the line, the idle time-out, the door's question and carrier watch, the
// exit; and the text helpers every shell screen uses.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/com.h"
#include "platform/host.h"
#include "platform/line.h"
#include "platform/pc.h"
#include "platform/script.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/fake_line.h"
#include "support/scratch.h"

namespace kestrane {
namespace {

constexpr int kNoon = 12 * 3600;
constexpr KeyCode kEsc = 0x01, kEnter = 0x1C, kF1 = 0x3B, kF5 = 0x3F, kF8 = 0x42;
constexpr KeyCode kUp = kExtended | 0x48, kDown = kExtended | 0x50, kRight = kExtended | 0x4D;
constexpr KeyCode kLShift = 0x2A, kA = 0x1E, kH = 0x23, kN = 0x31, kP = 0x19, kX = 0x2D, kY = 0x15,
                  kSemicolon = 0x27;

const std::string kStartText =
    "\n\rKestranC v. 1.12 started. Select \"Play Kestrane\" on your end!\n\r"
    "(Or enter Ctrl-X to quit back to the BBS)\n\r";
const std::string kQuitText = "\n\rKestranC quitting, wait...\n\r";

class ShellTest : public ::testing::Test {
 protected:
  // The score file lives in the current directory.
  void SetUp() override { scratch_.MakeCurrent(); }
  void TearDown() override {
    if (pc_ && open_) ComClose(*pc_, s_.Com);
  }

  // The PC as the host leaves it, before the program starts.
  Pc& MakePc(int startSecond = kNoon) {
    pc_ = std::make_unique<Pc>(Clock::Kind::Virtual, startSecond);
    auto line = std::make_unique<FakeLine>(*pc_);
    line_ = line.get();
    pc_->com(0).Attach(std::move(line));
    return *pc_;
  }
  // A new run: the port closed, fresh state, a new PC.
  void Fresh(int startSecond = kNoon) {
    if (pc_ && open_) ComClose(*pc_, s_.Com);
    open_ = false;
    s_ = ShellState{};
    MakePc(startSecond);
  }
  std::string SettingsPath() const { return scratch_.File("KESTRANE.SET"); }

  // Starts the shell on `settings`, stored in the settings file it loads.
  void Start(const Settings& settings) {
    if (!pc_) MakePc();
    const SettingsImage image = EncodeSettings(settings);
    ASSERT_TRUE(pc_->WriteFile(SettingsPath(), image));
    pc_->SetCommandLine({SettingsPath()});
    StartUp(*pc_, s_);
    open_ = true;
    pc_->Delay(50);  // the door's texts leave the UART
    line_->sent.clear();
  }
  static Settings Door(std::uint8_t warMode = kWarSingle) {
    Settings settings;
    settings.BbsDoor = 1;
    settings.WarMode = warMode;
    return settings;
  }
  static Settings Duel() {
    Settings settings;
    settings.WarMode = kWarDuel;
    return settings;
  }

  void Tap(KeyCode key) {
    pc_->KeyDown(key);
    pc_->Delay(40);
    pc_->KeyUp(key);
    pc_->Delay(10);
  }
  void TapShifted(KeyCode key) {
    pc_->KeyDown(kLShift);
    Tap(key);
    pc_->KeyUp(kLShift);
    pc_->Delay(10);
  }
  // Bytes from the far end, given time to reach the receive ring.
  void Receive(std::initializer_list<std::uint8_t> bytes) {
    line_->incoming.insert(line_->incoming.end(), bytes);
    pc_->Delay(50);
  }
  std::string Row(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(CellChar(*pc_, column + i, row));
    return text;
  }
  std::string Sent() {
    pc_->Delay(50);
    return line_->sent;
  }
  // ESC a moment from now, to leave the terminal that the next turn opens.
  void EscLater() {
    std::string error;
    auto script = Script::Parse("wait 300\ntap Esc\n", "keys", error);
    ASSERT_TRUE(script) << error;
    pc_->SetScript(std::move(script));
  }

  test::ScratchDir scratch_;
  std::unique_ptr<Pc> pc_;
  FakeLine* line_ = nullptr;
  ShellState s_;
  bool open_ = false;
};

constexpr std::uint8_t kStartAttr = Attr(Colour::kLightGrey, Colour::kBlack);
constexpr std::uint8_t kMenuAttr = Attr(Colour::kYellow, Colour::kBlue);
constexpr std::uint8_t kShadow = Attr(Colour::kYellow, Colour::kBlack);
constexpr std::uint8_t kHighlight = Attr(Colour::kCyan, Colour::kRed);

const std::string kTop = "\xC9" + std::string(28, '\xCD') + "\xBB";
const std::string kBottom = "\xC8" + std::string(28, '\xCD') + "\xBC";

// ---------------------------------------------------------------- drawing

TEST_F(ShellTest, MenuIsDrawnOverTheScreenWithFrameShadowAndHighlight) {
  Pc& pc = MakePc();
  // Whatever the screen shows stays around the menu: it is not cleared.
  for (int row = 1; row <= 25; ++row) WriteCells(pc, 1, row, 'x', 80, 0x70);
  Start(Settings{});
  s_.LineNr = 3;
  s_.MenuText[7] = "    Quit to DOS      (F8)   ";
  DrawMenu(pc, s_);

  EXPECT_EQ(Row(8, 25, 30), kTop);
  const char* texts[8] = {"Instructions     (F1)", "Play Kestrane    (F2)", "Line Settings    (F3)",
                          "War Settings     (F4)", "Save Settings    (F5)", "Terminal         (F6)",
                          "View Scores      (F7)", "Quit to DOS      (F8)"};
  for (int line = 1; line <= 8; ++line) {
    const int row = 8 + line;
    EXPECT_EQ(Row(row, 25, 31), "\xBA    " + std::string(texts[line - 1]) + "   \xBA ") << row;
    for (int column = 26; column <= 53; ++column) {
      EXPECT_EQ(CellAttr(pc, column, row), line == 3 ? kHighlight : kMenuAttr)
          << column << "," << row;
    }
    EXPECT_EQ(CellAttr(pc, 25, row), kMenuAttr);
    EXPECT_EQ(CellAttr(pc, 54, row), kMenuAttr);
  }
  EXPECT_EQ(Row(17, 25, 31), kBottom + " ");
  // Shadow: column 55 from row 9 to 17, row 18 from column 26 to 55.
  for (int row = 9; row <= 17; ++row) EXPECT_EQ(CellAttr(pc, 55, row), kShadow) << row;
  EXPECT_EQ(Row(18, 26, 30), std::string(30, ' '));
  for (int column = 26; column <= 55; ++column) EXPECT_EQ(CellAttr(pc, column, 18), kShadow);
  // The cells around are left alone.
  EXPECT_EQ(Row(8, 55, 1), "x");
  EXPECT_EQ(Row(18, 25, 1), "x");
  EXPECT_EQ(Row(12, 24, 1), "x");
  EXPECT_EQ(Row(12, 56, 1), "x");
  EXPECT_EQ(Row(7, 25, 30), std::string(30, 'x'));
  EXPECT_EQ(Row(19, 26, 30), std::string(30, 'x'));
}

TEST_F(ShellTest, LineEightFollowsTheConnectModeAtEachTurn) {
  Start(Settings{});
  Tap(kRight);
  MenuTurn(*pc_, s_);
  EXPECT_EQ(Row(16, 26, 28), "    Quit to DOS      (F8)   ");
  s_.Settings.BbsDoor = 1;
  Tap(kRight);
  MenuTurn(*pc_, s_);
  EXPECT_EQ(Row(16, 26, 28), "    Back to BBS      (F8)   ");
  // The menu turn hides the cursor.
  EXPECT_FALSE(pc_->video().CursorVisible());
}

TEST_F(ShellTest, DrawBoxFramesClearsAndCastsItsShadow) {
  Pc& pc = MakePc();
  for (int row = 1; row <= 25; ++row) WriteCells(pc, 1, row, 'x', 80, 0x70);
  DrawBox(pc, s_, 10, 5, 20, 8);
  EXPECT_EQ(s_.TextAttr, kMenuAttr);
  EXPECT_EQ(Row(5, 10, 12), "\xC9" + std::string(9, '\xCD') + "\xBB" + "x");
  EXPECT_EQ(Row(6, 10, 12), "\xBA" + std::string(9, ' ') + "\xBA" + " ");
  EXPECT_EQ(Row(7, 10, 12), "\xBA" + std::string(9, ' ') + "\xBA" + " ");
  EXPECT_EQ(Row(8, 10, 12), "\xC8" + std::string(9, '\xCD') + "\xBC" + " ");
  EXPECT_EQ(Row(9, 10, 13), "x" + std::string(11, ' ') + "x");
  for (int column = 10; column <= 20; ++column) EXPECT_EQ(CellAttr(pc, column, 6), kMenuAttr);
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(CellAttr(pc, 21, row), kShadow);
  for (int column = 11; column <= 21; ++column) EXPECT_EQ(CellAttr(pc, column, 9), kShadow);
  EXPECT_EQ(CellAttr(pc, 21, 5), 0x70);
}

TEST_F(ShellTest, DrawBoxAtTheScreenEdgeDrawsOnlyWhatIsOnTheScreen) {
  Pc& pc = MakePc();
  DrawBox(pc, s_, 70, 23, 80, 25);
  EXPECT_EQ(CellChar(pc, 80, 25), 0xBC);
  EXPECT_EQ(CellChar(pc, 1, 1), ' ');  // nothing wrapped round to the top
  EXPECT_EQ(CellAttr(pc, 1, 1), kStartAttr);
}

// ---------------------------------------------------------------- keys

TEST_F(ShellTest, KeysArriveInOneCodeSpace) {
  Start(Settings{});
  struct Case {
    KeyCode key;
    bool shifted;
    std::uint8_t code;
  };
  const Case cases[] = {
      {kF1, false, 59}, {kSemicolon, false, 59}, {kUp, false, 72},    {kH, true, 72},
      {kA, false, 'a'}, {kEsc, false, 27},       {kEnter, false, 13},
  };
  for (const Case& c : cases) {
    c.shifted ? TapShifted(c.key) : Tap(c.key);
    EXPECT_EQ(ReadCh(*pc_, s_), c.code) << std::hex << c.key;
  }
}

TEST_F(ShellTest, MenuKeysMoveTheHighlightWithWrapAndFunctionKeysDoNot) {
  struct Case {
    std::int16_t from;
    KeyCode key;
    bool shifted;
    std::int16_t to;
  };
  const Case cases[] = {
      {1, kUp, false, 8}, {8, kDown, false, 1}, {3, kDown, false, 4}, {5, kUp, false, 4},
      {3, kH, true, 2},   {3, kP, true, 4},     {2, kF5, false, 2},   {6, kRight, false, 6},
  };
  Start(Settings{});
  for (const Case& c : cases) {
    s_.LineNr = c.from;
    c.shifted ? TapShifted(c.key) : Tap(c.key);
    MenuTurn(*pc_, s_);
    EXPECT_EQ(s_.LineNr, c.to) << "from " << c.from << " key " << std::hex << c.key;
    EXPECT_FALSE(s_.LeaveRequest);
  }
  // The next drawing shows the new line highlighted.
  s_.LineNr = 1;
  Tap(kUp);
  MenuTurn(*pc_, s_);
  DrawMenu(*pc_, s_);
  EXPECT_EQ(CellAttr(*pc_, 30, 16), kHighlight);
  EXPECT_EQ(CellAttr(*pc_, 30, 9), kMenuAttr);
}

TEST_F(ShellTest, SaveSettingsByF5OrEnterWritesTheFileAndKeepsTheCode) {
  Start(Settings{});
  s_.Settings.Enemies = 3;
  Tap(kF5);
  EXPECT_EQ(MenuTurn(*pc_, s_), Code::kF5);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(pc_->ReadFile(SettingsPath(), bytes));
  ASSERT_EQ(bytes.size(), kSettingsBytes);
  EXPECT_EQ(bytes[3], 3);

  s_.Settings.Enemies = 4;
  s_.LineNr = 5;
  Tap(kEnter);
  EXPECT_EQ(MenuTurn(*pc_, s_), Code::kEnter);
  ASSERT_TRUE(pc_->ReadFile(SettingsPath(), bytes));
  EXPECT_EQ(bytes[3], 4);
  EXPECT_FALSE(s_.LeaveRequest);
  EXPECT_EQ(Sent(), "");
}

// ---------------------------------------------------------------- quitting

TEST_F(ShellTest, NotADoorQuitsAtOnceSendingCtrlX) {
  struct Case {
    KeyCode key;
    std::int16_t line;
  };
  for (const Case c : {Case{kEsc, 1}, Case{kF8, 3}, Case{kEnter, 8}}) {
    Fresh();
    Start(Settings{});
    s_.LineNr = c.line;
    Tap(c.key);
    MenuTurn(*pc_, s_);
    EXPECT_TRUE(s_.LeaveRequest);
    EXPECT_EQ(Sent(), "\x18");
    EXPECT_EQ(Row(8, 30, 1), "\xCD");  // no question box
    EXPECT_EQ(ExitShell(*pc_, s_), 0);
    open_ = false;
    EXPECT_EQ(Sent(), "\x18");
  }
}

TEST_F(ShellTest, DoorAsksAndNoOpensTheTerminalAtTheNextTurn) {
  Start(Door());
  Tap(kEsc);
  Tap(kX);  // not an answer
  Tap(kN);
  MenuTurn(*pc_, s_);
  EXPECT_EQ(Sent(), "\xEC");
  EXPECT_EQ(Row(8, 30, 22), "\xC9" + std::string(20, '\xCD') + "\xBB");
  const char* lines[5] = {"Are you sure? (Y/N)", "(If you quit without", " telling the other",
                          " side, your BBS will", " probably hang!!!!)"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Row(9 + i, 31, static_cast<int>(std::string(lines[i]).size())), lines[i]);
    EXPECT_EQ(CellAttr(*pc_, 31, 9 + i), Attr(Colour::kWhite, Colour::kBlue));
  }
  EXPECT_FALSE(s_.LeaveRequest);
  EXPECT_TRUE(s_.TerminalRequest);

  // No key: the request is served as F6, which sends 0xEC, opens the
  // terminal and clears it.
  EscLater();
  EXPECT_EQ(MenuTurn(*pc_, s_), kNeutralKey);
  EXPECT_FALSE(s_.TerminalRequest);
  EXPECT_EQ(Sent(), "\xEC\xEC");
}

TEST_F(ShellTest, DoorYesQuitsWithTheQuittingText) {
  Start(Door());
  Tap(kEnter);  // on line 5: Save Settings, no quit
  s_.LineNr = 5;
  MenuTurn(*pc_, s_);
  EXPECT_FALSE(s_.LeaveRequest);
  s_.LineNr = 8;
  Tap(kEnter);
  TapShifted(kY);
  MenuTurn(*pc_, s_);
  EXPECT_EQ(Row(9, 31, 19), "Are you sure? (Y/N)");
  EXPECT_TRUE(s_.LeaveRequest);
  EXPECT_FALSE(pc_->KeyAvailable());  // the box took the answer
  EXPECT_EQ(ExitShell(*pc_, s_), 0);
  open_ = false;
  EXPECT_EQ(Sent(), "\xEC" + kQuitText);
}

TEST_F(ShellTest, DoorTakesAClosedWindowAsYes) {
  Start(Door());
  pc_->RequestQuit();  // ESC held down from now on
  EXPECT_EQ(MenuTurn(*pc_, s_), 'Y');
  EXPECT_TRUE(s_.LeaveRequest);
}

// The caller's Ctrl-X arrives as Enter waits on a sub-screen's line: the
// sub-screen runs, and after it the turn goes on with the neutral code, not
// Enter, so the door leaves without the question.
TEST_F(ShellTest, DoorAsksNothingAfterASubScreenThatEnterOpened) {
  for (const int line : {1, 2, 3, 4, 6, 7}) {
    Fresh();
    Start(Door(kWarDuel));
    s_.LineNr = static_cast<std::int16_t>(line);
    Receive({24});
    Tap(kEnter);
    // ESC closes the screens that wait for a key; the "y" would answer a
    // wrongly asked question.
    std::string error;
    pc_->SetScript(Script::Parse("wait 300\ntap Esc\nwait 300\ntype y\n", "keys", error));
    EXPECT_EQ(MenuTurn(*pc_, s_), kNeutralKey) << line;
    EXPECT_TRUE(s_.LeaveRequest) << line;
    EXPECT_NE(Row(8, 30, 1), "\xC9") << line;  // no question box
  }
}

// ---------------------------------------------------------------- the line

TEST_F(ShellTest, DoorLeavesWithoutAQuestionOnCtrlXFromTheCaller) {
  Start(Door(kWarDuel));
  Receive({24});
  EXPECT_EQ(MenuTurn(*pc_, s_), 24);
  EXPECT_TRUE(s_.LeaveRequest);
  EXPECT_EQ(Row(8, 30, 1), "\xCD");  // no box
  EXPECT_EQ(Sent(), "");
}

TEST_F(ShellTest, DuelServesAWaitingKeyBeforeAPlayRequest) {
  Start(Duel());
  Receive({kPlayWaiting});
  Tap(kDown);
  MenuTurn(*pc_, s_);
  EXPECT_EQ(s_.LineNr, 2);
  EXPECT_TRUE(s_.PlayRequest);
  // No key: Play, whose wait for the other side ESC gives up; it leaves the
  // neutral code.
  std::string error;
  pc_->SetScript(Script::Parse("wait 1000\ntap Esc\n", "keys", error));
  EXPECT_EQ(MenuTurn(*pc_, s_), kNeutralKey);
  EXPECT_FALSE(s_.PlayRequest);
  EXPECT_EQ(s_.LineNr, 2);
}

TEST_F(ShellTest, DuelTerminalRequestOpensTheTerminalAnswering0xEC) {
  Start(Duel());
  Receive({kTerminalOpened});
  EscLater();
  EXPECT_EQ(MenuTurn(*pc_, s_), kNeutralKey);
  EXPECT_FALSE(s_.TerminalRequest);
  EXPECT_EQ(Sent(), "\xEC");
  // Ctrl-X means nothing to a side that is no door.
  Receive({24});
  Tap(kRight);
  MenuTurn(*pc_, s_);
  EXPECT_FALSE(s_.LeaveRequest);
}

TEST_F(ShellTest, SingleNeverReadsTheLineInTheMenu) {
  Start(Settings{});
  Receive({kPlayWaiting});
  Tap(kDown);
  MenuTurn(*pc_, s_);
  EXPECT_FALSE(s_.PlayRequest);
  EXPECT_NE(s_.Com.RxRead, s_.Com.RxWrite);  // the byte still waits in the ring
}

TEST_F(ShellTest, DuelReceivedLessThanStopsThePollingUntilTheTimeOut) {
  Start(Duel());
  Receive({'<', kPlayWaiting});
  EXPECT_EQ(MenuTurn(*pc_, s_), 0);
  EXPECT_TRUE(s_.LeaveRequest);
  EXPECT_FALSE(s_.PlayRequest);
  EXPECT_EQ(s_.LastMinute, s_.SleepMinute);
}

// ---------------------------------------------------------------- time-out

TEST_F(ShellTest, UntouchedMenuEndsWhenTheMinuteReachesTheArmedValue) {
  struct Case {
    int start;            // second of the day
    std::uint16_t sleep;  // armed minute
    int seconds;          // until the menu gives up
  };
  const Case cases[] = {
      {kNoon, 2, 120},
      {kNoon + 59, 2, 61},
      {kNoon + 58 * 60 + 30, 0, 90},       // the minute wraps past the hour
      {23 * 3600 + 59 * 60 + 10, 1, 110},  // and past midnight
  };
  for (const Case& c : cases) {
    Fresh(c.start);
    Start(Settings{});
    const Micros before = pc_->Now();
    MainMenu(*pc_, s_);
    const double waited = static_cast<double>(pc_->Now() - before) / 1e6;
    EXPECT_EQ(s_.SleepMinute, c.sleep) << c.start;
    EXPECT_TRUE(s_.LeaveRequest);
    EXPECT_NEAR(waited, c.seconds, 0.2) << c.start;
  }
}

TEST_F(ShellTest, KeysReArmTheTimeOut) {
  Start(Settings{});
  pc_->Delay(100 * 1000);  // 12:01:40
  Tap(kDown);
  MenuTurn(*pc_, s_);
  EXPECT_FALSE(s_.LeaveRequest);
  const Micros before = pc_->Now();
  MenuTurn(*pc_, s_);
  EXPECT_TRUE(s_.LeaveRequest);
  EXPECT_EQ(s_.SleepMinute, 3);
  EXPECT_NEAR(static_cast<double>(pc_->Now() - before) / 1e6, 80, 0.2);
}

// A host that counts the PC's poll points it is pumped at.
class CountingHost final : public Host {
 public:
  void Pump(Pc&) override { ++pumps; }
  void Wait(Pc&, Micros, std::span<const int>) override {}
  int pumps = 0;
};

// With nothing on the line the untouched menu sleeps from minute to minute
// and times out on the very tick a menu that wakes at every tick (its line
// kept polled) sees: a few dozen poll points in two minutes, not thousands.
TEST_F(ShellTest, UntouchedMenuWithNoLineSleepsToEachMinute) {
  struct Run {
    Micros end = 0;
    int pumps = 0;
  };
  auto run = [&](bool line) {
    Fresh(kNoon + 25);
    if (!line) pc_->com(0).Attach(std::make_unique<NoLine>());
    CountingHost host;
    pc_->SetHost(&host);
    StartUp(*pc_, s_);
    open_ = true;
    MainMenu(*pc_, s_);
    EXPECT_TRUE(s_.LeaveRequest);
    pc_->SetHost(nullptr);
    return Run{pc_->Now(), host.pumps};
  };
  const Run polled = run(true);
  const Run quiet = run(false);
  EXPECT_EQ(quiet.end, polled.end);
  EXPECT_LT(quiet.pumps, 50);
  EXPECT_GT(polled.pumps, 1500);  // one at every tick of its 95 seconds
}

// ---------------------------------------------------------------- exit

struct ExitCase {
  const char* name;
  int column, row;          // start-up cursor
  bool door, carrierDrops;  // carrier on at start-up
  bool timeOut;
  int messageRow;
  std::string message;  // on messageRow from the start-up column; empty: none
  std::uint8_t attr;
  int code;
};

class ShellExit : public ShellTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ShellExit, PutsTheScreenBackAndWritesItsMessageAboveTheCursor) {
  const ExitCase& c = GetParam();
  Pc& pc = MakePc();
  WriteText(pc, 1, 1, "C:\\GAMES>", Attr(Colour::kWhite, Colour::kBlue));
  pc.SetCursorPosition(c.column - 1, c.row - 1);
  WriteCells(pc, c.column, c.row, ' ', 1, Attr(Colour::kLightCyan, Colour::kBlack));
  TextScreen before;
  SaveScreen(pc, before);
  line_->carrier = true;
  Start(c.door ? Door() : Settings{});
  EXPECT_EQ(s_.OldAttr, Attr(Colour::kLightCyan, Colour::kBlack));
  if (c.carrierDrops) line_->carrier = false;
  if (!c.timeOut) Tap(kDown);
  MenuTurn(*pc_, s_);
  if (!s_.LeaveRequest) {
    Tap(kEsc);
    if (c.door) TapShifted(kY);
    MenuTurn(*pc_, s_);
  }
  const int code = ExitShell(pc, s_);
  open_ = false;
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(s_.TextAttr, s_.OldAttr);
  EXPECT_EQ(pc.video().cursorStart, 6);
  EXPECT_EQ(pc.video().cursorEnd, 7);

  TextScreen after;
  SaveScreen(pc, after);
  if (c.message.empty()) {
    EXPECT_TRUE(after == before);
    EXPECT_EQ(WhereX(pc), c.column);
    EXPECT_EQ(WhereY(pc), c.row);
    return;
  }
  EXPECT_EQ(Row(c.messageRow, c.column, static_cast<int>(c.message.size())), c.message);
  EXPECT_EQ(CellAttr(pc, c.column, c.messageRow), c.attr);
  // Everything else is the start-up screen; the line is ended.
  for (int row = 1; row <= 25; ++row) {
    if (row == c.messageRow) continue;
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(2 * (80 * (row - 1) + column - 1));
      ASSERT_EQ(after[at], before[at]) << column << "," << row;
      ASSERT_EQ(after[at + 1], before[at + 1]) << column << "," << row;
    }
  }
  EXPECT_EQ(WhereX(pc), 1);
  EXPECT_EQ(WhereY(pc), c.messageRow + 1);
}

const std::string kSleep = "   2-minute sleep time exceeded!   ";
const std::string kCarrier = "Carrier signal lost during Kestrane!";
constexpr std::uint8_t kSleepAttr = Attr(Colour::kWhite, Colour::kRed);
constexpr std::uint8_t kCarrierAttr = Attr(Colour::kWhite + Colour::kBlink, Colour::kRed);

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellExit,
    ::testing::Values(
        ExitCase{"Quiet", 1, 2, false, false, false, 0, "", 0, 0},
        ExitCase{"TimeOut", 1, 2, false, false, true, 1, kSleep, kSleepAttr, 0},
        ExitCase{"TimeOutMidScreen", 20, 10, false, false, true, 9, kSleep, kSleepAttr, 0},
        // No row above row 1: the message goes where the cursor was.
        ExitCase{"TimeOutOnTheTopRow", 10, 1, false, false, true, 1, kSleep, kSleepAttr, 0},
        // A carrier change means nothing to a side that is no door.
        ExitCase{"CarrierLostNoDoor", 1, 2, false, true, false, 0, "", 0, 0},
        ExitCase{"DoorQuiet", 1, 2, true, false, false, 0, "", 0, 0},
        ExitCase{"DoorCarrierLost", 1, 2, true, true, false, 1, kCarrier, kCarrierAttr, 1},
        // Both: the carrier message is written last, over the other.
        ExitCase{"DoorCarrierLostAndTimeOut", 1, 2, true, true, true, 1, kCarrier, kCarrierAttr,
                 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ShellTest, DoorCarrierLossSendsNoQuittingText) {
  MakePc();
  line_->carrier = true;
  Start(Door());
  line_->carrier = false;
  Tap(kDown);
  MenuTurn(*pc_, s_);
  EXPECT_TRUE(s_.LeaveRequest);
  EXPECT_EQ(ExitShell(*pc_, s_), 1);
  open_ = false;
  EXPECT_EQ(Sent(), "");
}

// ---------------------------------------------------------------- start-up

TEST_F(ShellTest, OnlyASingleParameterNamesTheSettingsFile) {
  struct Case {
    std::vector<std::string> params;
    std::string name;
  };
  const Case cases[] = {
      {{}, "KESTRANE.SET"}, {{"MINE.SET"}, "MINE.SET"}, {{"A.SET", "B.SET"}, "KESTRANE.SET"}};
  for (const Case& c : cases) {
    Fresh();
    pc_->SetCommandLine(c.params);
    StartUp(*pc_, s_);
    open_ = true;
    EXPECT_EQ(s_.SetFileName, c.name);
    EXPECT_EQ(s_.Settings, Settings{});
  }
}

TEST_F(ShellTest, StartUpKeepsTheScreenAndSetsTheLine) {
  Pc& pc = MakePc();
  line_->carrier = true;
  WriteText(pc, 1, 1, "C:\\>", kStartAttr);
  Settings settings = Door();
  settings.Baud = 2400;
  const SettingsImage image = EncodeSettings(settings);
  ASSERT_TRUE(pc.WriteFile(SettingsPath(), image));
  pc.SetCommandLine({SettingsPath()});
  StartUp(pc, s_);
  open_ = true;
  EXPECT_EQ(s_.Settings, settings);
  EXPECT_TRUE(s_.ServerMode);
  EXPECT_TRUE(s_.EnemyKeyDamp);
  EXPECT_EQ(s_.LineNr, 1);
  EXPECT_EQ(s_.SavedX, 1);
  EXPECT_EQ(s_.SavedY, 2);
  EXPECT_EQ(s_.OldAttr, kStartAttr);
  EXPECT_EQ(s_.SavedScreen[0], 'C');
  EXPECT_EQ(s_.StartCarrier, 0x80);
  EXPECT_EQ(line_->divisor, 115200 / 2400);
  EXPECT_EQ(line_->lcr, 0x03);  // 8 data bits, 1 stop bit, no parity
  EXPECT_EQ(Sent(), kStartText);
}

TEST(ModemStatus, RegisterOfEachPort) {
  EXPECT_EQ(ModemStatusPort(1), 0x3FE);
  EXPECT_EQ(ModemStatusPort(2), 0x2FE);
  EXPECT_EQ(ModemStatusPort(3), 0x3EE);
  EXPECT_EQ(ModemStatusPort(4), 0x2EE);
  // Numbers a settings file may hold but no dialog stores: COM4, as the
  // serial driver takes them.
  EXPECT_EQ(ModemStatusPort(0), 0x2EE);
  EXPECT_EQ(ModemStatusPort(9), 0x2EE);
}

TEST_F(ShellTest, SendLinePausesAtEachTildeAndEndsWithReturn) {
  Start(Settings{});
  SendLine(*pc_, s_.Com, "AT~Z");
  EXPECT_EQ(Sent(), "ATZ\r");
  ASSERT_EQ(line_->sentAt.size(), 4u);
  EXPECT_GE(line_->sentAt[2] - line_->sentAt[1], 300000);
  EXPECT_LT(line_->sentAt[2] - line_->sentAt[1], 320000);
}

}  // namespace
}  // namespace kestrane
