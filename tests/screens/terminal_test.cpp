// The terminal screen: the modem's set-up, the window, the requests from the
// other side, typing in normal and server mode, the greeting of a caller,
// the function keys.
#include <gtest/gtest.h>

#include <string>

#include "screens/terminal.h"
#include "terminal_fixture.h"

namespace kestrane {
namespace {

const std::string kWelcome =
    "\n\r\n\r"
    "This is Kestrane v. 1.12 server, Welcome!\n\r"
    "\n\rYou have reached the \"Anonymous\"!\n\r"
    "\n\rAutomatic Chat Mode active.\n\r";

constexpr int kWindowWidth = 68;

class TerminalScreenTest : public TerminalTest {
 protected:
  // Runs the terminal with `keys` (script lines) and a snapshot taken
  // `snapAt` ms after the start; ESC after the keys.
  void Run(const std::string& keys, int snapAt = 500) {
    Keys(keys + "wait " + std::to_string(snapAt) + "\n" + Snapshot() + "\ntap Esc\n");
    Terminal(pc, s);
  }
  // A window row as the snapshot shows it, without its trailing blanks.
  std::string Window(int row) {
    std::string text = SnapText(6, row, kWindowWidth);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(TerminalScreenTest, AHayesModemOfflineIsResetAndTheStatusLineDrawn) {
  s.Settings.HayesModem = 1;
  Run("", 1500);
  EXPECT_EQ(Sent(), "ATZ\rAT S7=45 S0=0 V1 X1\r");
  EXPECT_GE(Gap("\r", "AT S7"), 900'000);

  EXPECT_EQ(SnapText(5, 4, 2), "\xC9\xCD");
  EXPECT_EQ(SnapText(5, 21, 1), "\xC8");
  const struct {
    int column;
    std::string label;
  } labels[] = {{6,
                 "\xB5"
                 "COM1\xC6"},
                {12,
                 "\xB5"
                 "9600\xC6"},
                {19,
                 "\xB5"
                 "F1=Dial\xC6"},
                {35,
                 "\xB5"
                 "F3=Server\xC6"},
                {53,
                 "\xB5"
                 "ESC=Return\xC6"},
                {65,
                 "\xB5"
                 "Offline\xC6"}};
  for (const auto& l : labels) {
    EXPECT_EQ(SnapText(l.column, 21, static_cast<int>(l.label.size())), l.label) << l.column;
    EXPECT_EQ(SnapAttr(l.column, 21), kYellowOnBlue);
  }
  EXPECT_EQ(SnapText(74, 21, 1), "\xBC");

  // ESC puts the screen back; no request.
  EXPECT_TRUE(ScreenRestored());
  EXPECT_FALSE(s.PlayRequest || s.LeaveRequest);
}

TEST_F(TerminalScreenTest, ReceivedBytesShowInTheWindowSomeOnlyAsControls) {
  // A backspace erases; ESC, 0xEC and (not a door) Ctrl-X show nothing and
  // end nothing.
  line_->Arrive(
      "AB\r\nC\bD\x1B\xEC\x18"
      "E\r\n" +
      std::string(70, 'F'));
  Run("");
  EXPECT_EQ(Window(5), "AB");
  EXPECT_EQ(Window(6), "DE");
  EXPECT_EQ(Window(7), std::string(kWindowWidth, 'F'));  // wraps at the edge
  EXPECT_EQ(Window(8), "FF");
  EXPECT_EQ(SnapAttr(6, 5), Attr(Colour::kWhite, Colour::kBlue));
  EXPECT_FALSE(s.PlayRequest || s.LeaveRequest);
  EXPECT_EQ(Sent(), "");  // no echo in normal mode
}

TEST_F(TerminalScreenTest, TheWindowScrollsInsideTheBox) {
  std::string lines;
  for (int i = 1; i <= 17; ++i) lines += std::to_string(i) + "\r\n";
  line_->Arrive(lines + "X");
  Run("");
  EXPECT_EQ(Window(5), "3");
  EXPECT_EQ(Window(19), "17");
  EXPECT_EQ(Window(20), "X");
  EXPECT_EQ(SnapText(5, 4, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(SnapText(53, 21, 12),
            "\xB5"
            "ESC=Return\xC6");
  EXPECT_EQ(SnapText(75, 10, 1), " ");  // the shadow
}

struct RequestCase {
  const char* name;
  std::uint8_t bbsDoor;
  std::uint8_t byte;
  bool play, leave;
};

class TerminalRequestTest : public TerminalTest,
                            public ::testing::WithParamInterface<RequestCase> {};

// The terminal reads the line in every war mode: a play request from the
// other side ends it even in a Single set-up; a door's caller leaves with
// Ctrl-X.
TEST_P(TerminalRequestTest, EndsTheTerminalWithoutAKey) {
  const RequestCase c = GetParam();
  s.Settings.BbsDoor = c.bbsDoor;
  s.ServerMode = c.bbsDoor == 1;
  line_->Arrive(std::string(1, static_cast<char>(c.byte)));
  Terminal(pc, s);
  EXPECT_EQ(s.PlayRequest, c.play);
  EXPECT_EQ(s.LeaveRequest, c.leave);
  EXPECT_TRUE(ScreenRestored());
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalRequestTest,
                         ::testing::Values(RequestCase{"Play", 0, 0xEE, true, false},
                                           RequestCase{"DoorPlay", 1, 0xEE, true, false},
                                           RequestCase{"DoorCtrlX", 1, 24, false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

struct TypingCase {
  const char* name;
  bool serverMode;
  const char* keys;
  const char* sent;
  const char* shown;  // window row 5
};

class TerminalTypingTest : public TerminalScreenTest,
                           public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TerminalTypingTest, TypedKeysAreSentAndInServerModeShown) {
  const TypingCase c = GetParam();
  s.ServerMode = c.serverMode;
  Run(c.keys);
  EXPECT_EQ(Sent(), c.sent);
  EXPECT_EQ(Window(5), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalTypingTest,
    ::testing::Values(TypingCase{"Normal", false, "type hi\ntap Enter\n", "hi\r", ""},
                      // Enter starts a new line and sends line feed, then carriage return.
                      TypingCase{"Server", true, "type hi\ntap Enter\ntype x\n", "hi\n\rx", "hi"},
                      TypingCase{"ServerBackspace", true, "type ab\ntap Backspace\n", "ab\b", "a"},
                      // Function keys without an action here send nothing.
                      TypingCase{"FunctionKeys", false, "tap F2\ntap F4\ntap Up\n", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TerminalScreenTest, ACallerIsGreetedAndEchoedInServerMode) {
  s.ServerMode = true;
  // The carrier is seen with the next byte shown; the modem's digits are
  // thrown away, the byte after them is not shown.
  At(50, [](FakeLine& l) { l.carrier = true; });
  At(100, [](FakeLine& l) { l.Arrive("R"); });
  At(400, [](FakeLine& l) { l.Arrive("12Q"); });
  At(4000, [](FakeLine& l) { l.Arrive("hi\r"); });
  Run("", 5000);

  EXPECT_EQ(Sent(), kWelcome + "hi\n\r");
  // Each SendLine after the first waits 0.6 s before its text.
  EXPECT_GE(Gap("Welcome!", "You have"), 600'000);
  EXPECT_GE(Gap("You have", "Automatic"), 600'000);

  EXPECT_EQ(Window(5), "RConnected!");
  EXPECT_EQ(Window(6), "");
  EXPECT_EQ(Window(7), "This is Kestrane v. 1.12 server, Welcome!");
  EXPECT_EQ(Window(8), "You have reached the \"Anonymous\"!");
  EXPECT_EQ(Window(9), "Automatic Chat Mode active.");
  EXPECT_EQ(Window(10), "hi");
  EXPECT_EQ(SnapText(19, 21, 16), std::string(16, '\xCD'));  // no modem, no F1 label
  EXPECT_EQ(SnapText(35, 21, 11),
            "\xB5"
            "F2=Play\xC6\xCD\xCD");
  EXPECT_EQ(SnapText(65, 21, 9),
            "\xB5"
            "Online\xC6\xCD");
}

TEST_F(TerminalScreenTest, TheCarrierGoingShowsOfflineAfterTheNextByte) {
  s.Settings.HayesModem = 1;
  line_->carrier = true;
  At(100, [](FakeLine& l) { l.carrier = false; });
  At(300, [](FakeLine& l) { l.Arrive("\r\nNO CARRIER\r\n"); });
  Run("", 600);
  EXPECT_EQ(Sent(), "");  // online at the start: no reset
  EXPECT_EQ(Window(6), "NO CARRIER");
  EXPECT_EQ(SnapText(19, 21, 12),
            "\xB5"
            "F1=Dial\xC6\xCD\xCD\xCD");
  EXPECT_EQ(SnapText(35, 21, 11),
            "\xB5"
            "F3=Server\xC6");
  EXPECT_EQ(SnapText(65, 21, 9),
            "\xB5"
            "Offline\xC6");
}

TEST_F(TerminalScreenTest, F3SwitchesTheServerAndTheModemsAutoAnswer) {
  s.Settings.HayesModem = 1;
  Run("wait 1500\ntap F3\nwait 100\ntap F3\n");
  EXPECT_EQ(Sent(), "ATZ\rAT S7=45 S0=0 V1 X1\rAT S0=1\rAT S0=0\r");
  EXPECT_EQ(Window(5), "  Kestrane v. 1.12 server active -- Waiting for caller...");
  EXPECT_EQ(Window(6), "  Kestrane server shutdown.");
  EXPECT_EQ(SnapText(35, 21, 11),
            "\xB5"
            "F3=Server\xC6");
  EXPECT_FALSE(s.ServerMode);
}

TEST_F(TerminalScreenTest, F3OnlineSwitchesTheLabelOnly) {
  s.Settings.HayesModem = 1;
  line_->carrier = true;
  Run("tap F3\n");
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(s.ServerMode);
  EXPECT_EQ(SnapText(35, 21, 11),
            "\xB5"
            "F3=Normal\xC6");
  EXPECT_EQ(SnapText(19, 21, 11),
            "\xB5"
            "F1=HangUp\xC6");
}

TEST_F(TerminalScreenTest, F1OnlineHangsUpWithTheEscape) {
  line_->carrier = true;
  Run("tap F1\n", 2000);
  EXPECT_EQ(Sent(), "+++ATH\r");
  EXPECT_GE(Gap("+", "ATH"), 1'500'000);
}

TEST_F(TerminalTest, F2OnlineMeetsTheOtherSideInPlay) {
  line_->carrier = true;
  Keys("wait 100\ntap F2\n");
  Terminal(pc, s);
  EXPECT_TRUE(s.PlayRequest);
  EXPECT_EQ(line_->sent, "");
}

TEST_F(TerminalScreenTest, F1OfflineDialsAndComesBackToTheWindow) {
  line_->Arrive("ab");
  At(200, [](FakeLine& l) { l.carrier = true; });
  At(2500, [](FakeLine& l) { l.Arrive("c"); });
  // The dialog takes the number at once; the carrier ends it.
  Run("wait 100\ntap F1\nwait 100\ntap Enter\n", 3000);
  EXPECT_EQ(Sent(), "ATDT 555010\r");
  EXPECT_EQ(Window(5), "abc");
  EXPECT_EQ(SnapAttr(8, 5), Attr(Colour::kWhite, Colour::kBlue));
  EXPECT_EQ(SnapText(65, 21, 9),
            "\xB5"
            "Online\xC6\xCD");
}

}  // namespace
}  // namespace kestrane
