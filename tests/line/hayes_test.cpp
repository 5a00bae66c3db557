// The Hayes command interpreter on its own: bytes and line events at given
// times in, texts for the UART and actions for the line out.
#include "platform/line/hayes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrane {
namespace {

using Mode = Hayes::Mode;
using Step = std::function<Hayes::Reply(Hayes&)>;

constexpr Micros kMs = 1000;

// The bytes typed at `ms` milliseconds, their replies joined.
Step Type(Micros ms, std::string text) {
  return [=](Hayes& h) {
    Hayes::Reply all;
    for (const char ch : text) {
      const Hayes::Reply reply = h.Byte(static_cast<std::uint8_t>(ch), ms * kMs);
      all.text += reply.text;
      all.actions.insert(all.actions.end(), reply.actions.begin(), reply.actions.end());
    }
    return all;
  };
}
Step At(Micros ms) {
  return [=](Hayes& h) { return h.Tick(ms * kMs); };
}
Step Call(Micros ms) {
  return [=](Hayes& h) {
    EXPECT_TRUE(h.Incoming(ms * kMs));
    return Hayes::Reply{};
  };
}
Step Dialled(Micros ms) {
  return [=](Hayes& h) { return h.Dialled(ms * kMs); };
}
Step DialFailed() {
  return [](Hayes& h) { return h.DialFailed(); };
}
Step DialBusy() {
  return [](Hayes& h) { return h.DialBusy(); };
}
Step DtrOff() {
  return [](Hayes& h) { return h.Dtr(false); };
}
Step Baud(unsigned baud) {
  return [=](Hayes& h) {
    h.SetBaud(baud);
    return Hayes::Reply{};
  };
}

std::string Spelled(const std::vector<Hayes::Action>& actions) {
  std::string out;
  for (const Hayes::Action& a : actions) {
    if (!out.empty()) out += ' ';
    switch (a.kind) {
      case Hayes::Action::Kind::Dial:
        out += "Dial(" + a.target + ")";
        break;
      case Hayes::Action::Kind::HangUp:
        out += "HangUp";
        break;
      case Hayes::Action::Kind::GoOnline:
        out += "GoOnline";
        break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string text;     // what the UART is given, all steps together
  std::string actions;  // what the line is to do, spelled
  Mode mode;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HayesTest : public ::testing::TestWithParam<Case> {};

TEST_P(HayesTest, GivesTheTextsAndActions) {
  const Case& c = GetParam();
  Hayes hayes;
  hayes.Dtr(true);  // as the driver leaves it
  std::string text;
  std::vector<Hayes::Action> actions;
  for (const Step& step : c.steps) {
    const Hayes::Reply reply = step(hayes);
    text += reply.text;
    actions.insert(actions.end(), reply.actions.begin(), reply.actions.end());
  }
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(Spelled(actions), c.actions);
  EXPECT_EQ(hayes.mode(), c.mode);
  EXPECT_EQ(hayes.Carrier(), c.mode == Mode::Data || c.mode == Mode::OnlineCommand);
}

const std::string kOk = "\r\nOK\r\n";
const std::string kConnect = "\r\nCONNECT 9600\r\n";
const std::string kNoCarrier = "\r\nNO CARRIER\r\n";
const std::string kRing = "\r\nRING\r\n";
const std::string kError = "\r\nERROR\r\n";

std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Echo off, then a call dialled at 0 and up at once; then escaped from at
// one second, back in the command mode at two.
const std::vector<Step> kOnline = {Type(0, "ATE0\r"), Type(0, "ATD h:1\r"), Dialled(0)};
const std::string kOnlineText = "ATE0\r" + kOk + kConnect;
const std::vector<Step> kEscaped = Then(kOnline, {Type(1000, "+++"), At(2000)});
const std::string kEscapedText = kOnlineText + kOk;

INSTANTIATE_TEST_SUITE_P(
    Hayes, HayesTest,
    ::testing::Values(
        // Dialling: the line is told where to; the tone or pulse letter and
        // blanks mean nothing.
        Case{"DialStripsToneAndBlanks",
             {Type(0, "ATDT 10.0.0.1 : 5000\r")},
             "ATDT 10.0.0.1 : 5000\r",
             "Dial(10.0.0.1:5000)",
             Mode::Dialling},
        Case{"DialPulseInSmallLetters",
             {Type(0, "atdpexample.org:23\r")},
             "atdpexample.org:23\r",
             "Dial(example.org:23)",
             Mode::Dialling},
        Case{"DialReached", kOnline, kOnlineText, "Dial(h:1) GoOnline", Mode::Data},
        Case{"DialReachesNone",
             {Type(0, "ATE0\r"), Type(0, "ATD h:1\r"), DialFailed()},
             "ATE0\r" + kOk + kNoCarrier,
             "Dial(h:1)",
             Mode::Command},
        // A number in a call is BUSY where the extended results are on.
        Case{"DialFindsTheNumberBusy",
             {Type(0, "ATE0\r"), Type(0, "ATD 4711\r"), DialBusy()},
             "ATE0\r" + kOk + "\r\nBUSY\r\n",
             "Dial(4711)",
             Mode::Command},
        Case{"BusyIsCodeSeven",
             {Type(0, "ATE0V0\r"), Type(0, "ATD 4711\r"), DialBusy()},
             "ATE0V0\r0\r7\r",
             "Dial(4711)",
             Mode::Command},
        Case{"BusyWithTheBasicResultsIsNoCarrier",
             {Type(0, "ATE0X0\r"), Type(0, "ATD 4711\r"), DialBusy()},
             "ATE0X0\r" + kOk + kNoCarrier,
             "Dial(4711)",
             Mode::Command},
        Case{"DialTimesOutAfterS7",
             {Type(0, "ATE0S7=3\r"), Type(0, "ATD h:1\r"), At(2999), At(3000)},
             "ATE0S7=3\r" + kOk + kNoCarrier,
             "Dial(h:1) HangUp",
             Mode::Command},
        Case{"AKeyStopsTheDial",
             {Type(0, "ATE0\r"), Type(0, "ATD h:1\r"), Type(500, "x")},
             "ATE0\r" + kOk + kNoCarrier,
             "Dial(h:1) HangUp",
             Mode::Command},

        // The escape: "+++" after a guard time of silence, and the guard
        // time after it; the characters are data, not echoed.
        Case{"EscapeFramedByTheGuardTime", Then(kOnline, {Type(1000, "+++"), At(1999), At(2000)}),
             kEscapedText, "Dial(h:1) GoOnline", Mode::OnlineCommand},
        Case{"EscapeSoonAfterDataIsData", Then(kOnline, {Type(999, "+++"), At(5000)}), kOnlineText,
             "Dial(h:1) GoOnline", Mode::Data},
        Case{"APauseInsideTheEscapeBreaksIt",
             Then(kOnline, {Type(1000, "+"), Type(2000, "++"), At(5000)}), kOnlineText,
             "Dial(h:1) GoOnline", Mode::Data},
        Case{"DataAfterTheEscapeCancelsIt", Then(kOnline, {Type(1000, "+++x"), At(5000)}),
             kOnlineText, "Dial(h:1) GoOnline", Mode::Data},
        Case{"S2AndS12ChooseTheEscapeAndItsGuard",
             {Type(0, "ATE0S2=33S12=10\r"), Type(0, "ATD h:1\r"), Dialled(0), Type(200, "!!!"),
              At(399), At(400)},
             "ATE0S2=33S12=10\r" + kOk + kConnect + kOk,
             "Dial(h:1) GoOnline",
             Mode::OnlineCommand},
        Case{"AtoGoesBackWithoutANewCall", Then(kEscaped, {Type(2000, "ATO\r")}),
             kEscapedText + kConnect, "Dial(h:1) GoOnline", Mode::Data},
        Case{"AthHangsUpTheCall", Then(kEscaped, {Type(2000, "ATH\r")}), kEscapedText + kOk,
             "Dial(h:1) GoOnline HangUp", Mode::Command},
        // The reset also brings the echo back.
        Case{"AtzHangsUpTheCall", Then(kEscaped, {Type(2000, "ATZ\rAT\r")}),
             kEscapedText + kOk + "AT\r" + kOk, "Dial(h:1) GoOnline HangUp", Mode::Command},
        Case{"DialWhileInACallIsRefused", Then(kEscaped, {Type(2000, "ATD h:2\r")}),
             kEscapedText + kError, "Dial(h:1) GoOnline", Mode::OnlineCommand},

        // Callers ring every six seconds; S0 answers at that ring, ATA at
        // once, and the handshake takes two seconds.
        Case{"AutoAnswerAtTheSecondRing",
             {Type(0, "ATE0S0=2\r"), Call(1000), At(1000), At(6999), At(7000), At(8999), At(9000)},
             "ATE0S0=2\r" + kOk + kRing + kRing + kConnect,
             "GoOnline",
             Mode::Data},
        Case{"AtaAnswersARinger",
             {Type(0, "ATE0\r"), Call(0), At(0), Type(100, "ATA\r"), At(2099), At(2100)},
             "ATE0\r" + kOk + kRing + kConnect,
             "GoOnline",
             Mode::Data},
        Case{"AKeyStopsTheAnswer",
             {Type(0, "ATE0\r"), Call(0), At(0), Type(100, "ATA\r"), Type(500, "x")},
             "ATE0\r" + kOk + kRing + kNoCarrier,
             "HangUp",
             Mode::Command},
        Case{"DialWhileRingingIsRefused",
             {Type(0, "ATE0\r"), Call(0), At(0), Type(0, "ATD h:1\r")},
             "ATE0\r" + kOk + kRing + kError,
             "",
             Mode::Ringing},
        Case{"ResetAndHangUpLeaveARingerRinging",
             {Type(0, "ATE0\r"), Call(0), At(0), Type(0, "ATZ\rATE0H\r")},
             "ATE0\r" + kOk + kRing + kOk + "ATE0H\r" + kOk,
             "",
             Mode::Ringing},

        // Dropping DTR hangs up a call; offline it does nothing.
        Case{"DtrDropHangsUp", Then(kOnline, {DtrOff()}), kOnlineText + kNoCarrier,
             "Dial(h:1) GoOnline HangUp", Mode::Command},
        Case{"DtrDropOfflineDoesNothing",
             {Type(0, "ATE0\r"), DtrOff()},
             "ATE0\r" + kOk,
             "",
             Mode::Command},

        // The result texts: quiet, numeric, with the UART's speed.
        Case{"QuietStillGoesOnline",
             {Type(0, "ATE0Q1\r"), Type(0, "ATD h:1\r"), Dialled(0)},
             "ATE0Q1\r",
             "Dial(h:1) GoOnline",
             Mode::Data},
        Case{"NumericConnectCodes",
             {Type(0, "ATE0V0\r"), Baud(2400), Type(0, "ATD h:1\r"), Dialled(0)},
             "ATE0V0\r0\r10\r",
             "Dial(h:1) GoOnline",
             Mode::Data},
        Case{"NumericConnectWithoutSpeed",
             {Type(0, "ATE0V0X0\r"), Type(0, "ATD h:1\r"), Dialled(0)},
             "ATE0V0X0\r0\r1\r",
             "Dial(h:1) GoOnline",
             Mode::Data},
        Case{"NoSpeedAt300Baud",
             {Type(0, "ATE0\r"), Baud(300), Type(0, "ATD h:1\r"), Dialled(0)},
             "ATE0\r" + kOk + "\r\nCONNECT\r\n",
             "Dial(h:1) GoOnline",
             Mode::Data},
        Case{
            "S3AndS4FrameTheLines", {Type(0, "ATS4=33\r")}, "ATS4=33\r\r!OK\r!", "", Mode::Command},
        Case{"S5IsTheBackspace",
             {Type(0, "ATE0S5=35\r"), Type(0, "ATY#\r")},
             "ATE0S5=35\r" + kOk + kOk,
             "",
             Mode::Command},

        // The modem's buffer holds 64 characters; a longer line is refused.
        Case{"ALineOfSixtyFourIsTaken",
             {Type(0, "ATE0\r"), Type(0, "AT" + std::string(62, ' ') + "\r")},
             "ATE0\r" + kOk + kOk,
             "",
             Mode::Command},
        Case{"ALongerLineIsRefused",
             {Type(0, "ATE0\r"), Type(0, "AT" + std::string(63, ' ') + "\r")},
             "ATE0\r" + kOk + kError,
             "",
             Mode::Command}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A second caller finds the line busy; a peer that hangs up leaves a NO
// CARRIER to follow its last bytes, as the settings then show it, unless it
// only rang.
TEST(Hayes, BusyLinesAndPeersThatHangUp) {
  Hayes hayes;
  EXPECT_TRUE(hayes.Incoming(0));
  EXPECT_FALSE(hayes.Incoming(0));
  EXPECT_FALSE(hayes.PeerHungUp());
  EXPECT_EQ(hayes.mode(), Mode::Command);

  EXPECT_TRUE(hayes.Incoming(0));
  hayes.Byte('A', 0);
  hayes.Byte('T', 0);
  hayes.Byte('A', 0);
  hayes.Byte('\r', 0);
  EXPECT_TRUE(hayes.PeerHungUp());  // while it answered

  hayes.Byte('A', 0);
  hayes.Byte('T', 0);
  hayes.Byte('D', 0);
  hayes.Byte('\r', 0);
  hayes.Dialled(0);
  EXPECT_FALSE(hayes.Incoming(0));
  EXPECT_TRUE(hayes.PeerHungUp());
  EXPECT_EQ(hayes.mode(), Mode::Command);
  EXPECT_EQ(hayes.NoCarrier(), "\r\nNO CARRIER\r\n");
  for (const char ch : std::string("ATV0\r")) hayes.Byte(static_cast<std::uint8_t>(ch), 0);
  EXPECT_EQ(hayes.NoCarrier(), "3\r");
}

}  // namespace
}  // namespace kestrane
