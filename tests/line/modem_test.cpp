// The emulated Hayes modem: commands and result codes, dialling and
// answering over loopback TCP, the escape with its guard time, the carrier.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "loopback.h"
#include "platform/clock.h"
#include "platform/line.h"
#include "platform/pc.h"
#include "support/net.h"

namespace kestrane {
namespace {

constexpr Micros kSecond = 1'000'000;

class ModemTest : public ::testing::Test {
 protected:
  void Open(const std::string& what = "modem") {
    modem_ = Make(what);
    ASSERT_TRUE(modem_);
    modem_->SetClock(clock_);
    modem_->ModemControl(0x0B);  // DTR on, as the driver leaves it
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
  }
  int Keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }

  void Type(const std::string& text) {
    for (char ch : text) {
      ASSERT_TRUE(modem_->CanSend());
      modem_->Send(static_cast<std::uint8_t>(ch));
    }
  }
  // Everything the modem has for the UART now.
  std::string Take() {
    modem_->Poll();
    std::string text;
    while (auto byte = modem_->Receive()) text += static_cast<char>(*byte);
    return text;
  }
  // Polls until the modem has given `expected` (or more); what it gave.
  std::string TakeUntil(const std::string& expected) {
    std::string text;
    PumpUntil({modem_.get()}, [&] {
      while (auto byte = modem_->Receive()) text += static_cast<char>(*byte);
      return text.size() >= expected.size();
    });
    return text;
  }
  // Takes a new call's CONNECT line: its bytes in order, and the carrier
  // rises only as its last byte is taken, so the program has read the whole
  // line first.
  void TakeConnectLine(unsigned baud = 9600) {
    const std::string line = "\r\nCONNECT " + std::to_string(baud) + "\r\n";
    std::optional<std::uint8_t> byte;
    PumpUntil({modem_.get()}, [&] { return (byte = modem_->Receive()).has_value(); });
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i > 0) byte = modem_->Receive();
      EXPECT_EQ(byte, std::optional<std::uint8_t>(line[i])) << i;
      EXPECT_EQ(modem_->Carrier(), i + 1 == line.size()) << i;
    }
  }
  void Pass(Micros micros) {
    clock_.AdvanceTo(clock_.Now() + micros);
    modem_->Poll();
  }

  // What the far end of a socket received, polled until `length` bytes.
  std::string PeerReads(int fd, std::size_t length) {
    return ReadPolling({modem_.get()}, fd, length);
  }
  // True when the far end sees the connection closed.
  bool PeerSeesHangUp(int fd) { return HangUpSeen({modem_.get()}, fd); }
  int Accept(int listener) { return Keep(AcceptPolling({modem_.get()}, listener)); }
  // Dials a listening test socket; returns the far end of the call.
  int DialPeer() {
    int port = 0;
    const int listener = Keep(ListenRaw(port));
    Type("ATDT 127.0.0.1:" + std::to_string(port) + "\r");
    const int peer = Accept(listener);
    // The echo is there at once, the CONNECT once the call is up.
    const std::string echo = "ATDT 127.0.0.1:" + std::to_string(port) + "\r";
    std::string echoed;
    while (echoed.size() < echo.size()) {
      const auto byte = modem_->Receive();
      if (!byte) break;
      echoed += static_cast<char>(*byte);
    }
    EXPECT_EQ(echoed, echo);
    TakeConnectLine();
    return peer;
  }

  Clock clock_{Clock::Kind::Virtual};
  std::unique_ptr<Line> modem_;
  std::vector<int> fds_;
};

struct CommandCase {
  const char* typed;
  const char* answer;  // echo and results
};

class ModemCommandTest : public ModemTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ModemCommandTest, AnswersWithTheResultCodes) {
  Open();
  Type(GetParam().typed);
  EXPECT_EQ(Take(), GetParam().answer);
  EXPECT_FALSE(modem_->Carrier());
}

INSTANTIATE_TEST_SUITE_P(
    Modem, ModemCommandTest,
    ::testing::Values(CommandCase{"AT\r", "AT\r\r\nOK\r\n"}, CommandCase{"at\r", "at\r\r\nOK\r\n"},
                      CommandCase{"ATZ\r", "ATZ\r\r\nOK\r\n"},
                      // Echo off takes effect after its own line.
                      CommandCase{"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
                      CommandCase{"ATE0V0\rAT\rATY\r", "ATE0V0\r0\r0\r4\r"},
                      CommandCase{"ATE0Q1\rAT\r", "ATE0Q1\r"},
                      CommandCase{"ATS0=1\rATS0?\r",
                                  "ATS0=1\r\r\nOK\r\nATS0?\r\r\n001\r\n\r\nOK\r\n"},
                      // The terminal's set-up string, blanks and all.
                      CommandCase{"AT S7=45 S0=0 V1 X1\r", "AT S7=45 S0=0 V1 X1\r\r\nOK\r\n"},
                      CommandCase{"AT&F&C1&D2\r", "AT&F&C1&D2\r\r\nOK\r\n"},
                      CommandCase{"ATS99=1\r", "ATS99=1\r\r\nERROR\r\n"},
                      CommandCase{"ATS0=300\r", "ATS0=300\r\r\nERROR\r\n"},
                      CommandCase{"ATY\r", "ATY\r\r\nERROR\r\n"},
                      // Backspace edits the line; a line without AT gets no answer.
                      CommandCase{"ATY\bZ\r", "ATY\bZ\r\r\nOK\r\n"},
                      CommandCase{"hello\r", "hello\r"}, CommandCase{"ATO\r", "ATO\r\r\nERROR\r\n"},
                      // Nothing to answer, nothing that can be dialled.
                      CommandCase{"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
                      CommandCase{"ATDT 555010\r", "ATDT 555010\r\r\nNO CARRIER\r\n"}),
    // Named by what is typed, each run of other characters as one '_'.
    [](const auto& test) {
      std::string name;
      for (const char* c = test.param.typed; *c; ++c) {
        const bool plain = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (plain)
          name += *c;
        else if (!name.empty() && name.back() != '_')
          name += '_';
      }
      if (!name.empty() && name.back() == '_') name.pop_back();
      return name;
    });

TEST_F(ModemTest, DialsOverTcpAndCarriesBytesUntilTheEscapeAndHangUp) {
  Open();
  const int peer = DialPeer();
  EXPECT_TRUE(modem_->Carrier());

  // Online: bytes pass both ways unchanged, no echo.
  Type("hi\r");
  EXPECT_EQ(PeerReads(peer, 3), "hi\r");
  ASSERT_EQ(write(peer, "yo", 2), 2);
  EXPECT_EQ(TakeUntil("yo"), "yo");

  // "+++" right after a byte is data, not an escape.
  Type("+++");
  Pass(2 * kSecond);
  EXPECT_EQ(Take(), "");
  // After the guard time of silence it is the escape: OK once the guard
  // time after it has passed, the carrier stays.
  Pass(kSecond + 1);
  Type("+++");
  Pass(kSecond / 2);
  EXPECT_EQ(Take(), "");
  Pass(kSecond / 2);
  EXPECT_EQ(Take(), "\r\nOK\r\n");
  EXPECT_TRUE(modem_->Carrier());
  EXPECT_EQ(PeerReads(peer, 6), "++++++");

  Type("ATH\r");
  EXPECT_EQ(Take(), "ATH\r\r\nOK\r\n");
  EXPECT_FALSE(modem_->Carrier());
  EXPECT_TRUE(PeerSeesHangUp(peer));
}

TEST_F(ModemTest, OnlineCommandModeReturnsWithAto) {
  Open();
  const int peer = DialPeer();
  Pass(2 * kSecond);
  Type("+++");
  Pass(2 * kSecond);
  EXPECT_EQ(Take(), "\r\nOK\r\n");
  // Back online: the carrier never went, so it stays while the CONNECT is
  // read.
  Type("ATO\r");
  EXPECT_TRUE(modem_->Carrier());
  EXPECT_EQ(Take(), "ATO\r\r\nCONNECT 9600\r\n");
  Type("ok");
  EXPECT_EQ(PeerReads(peer, 2), "+++ok");
}

TEST_F(ModemTest, ConnectShowsTheUartSpeed) {
  Open();
  modem_->Configure(48, 0x03);  // 2400 baud
  int port = 0;
  const int listener = Keep(ListenRaw(port));
  Type("ATE0\r");
  EXPECT_EQ(Take(), "ATE0\r\r\nOK\r\n");
  Type("ATD127.0.0.1:" + std::to_string(port) + "\r");
  Accept(listener);
  TakeConnectLine(2400);
}

TEST_F(ModemTest, NoCarrierWhenTheCallIsRefused) {
  Open();
  const test::ReservedPort refusing;
  const std::string dial = "ATD 127.0.0.1:" + refusing.str() + "\r";
  Type(dial);
  EXPECT_EQ(TakeUntil(dial + "\r\nNO CARRIER\r\n"), dial + "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem_->Carrier());
}

// A peer whose queue of callers is full leaves the dial pending: it ends
// after S7 seconds, or at once with any byte typed.
TEST_F(ModemTest, APendingDialEndsAfterS7OrWithAKey) {
  Open();
  int port = 0;
  const int listener = Keep(ListenRaw(port));
  ASSERT_EQ(listen(listener, 0), 0);
  Keep(ConnectRaw(port));  // the one place in the queue
  const std::string dial = "ATD127.0.0.1:" + std::to_string(port) + "\r";
  Type("ATE0S7=3\r" + dial);
  EXPECT_EQ(Take(), "ATE0S7=3\r\r\nOK\r\n");
  Pass(2 * kSecond);
  EXPECT_EQ(Take(), "");
  if (modem_->Carrier()) GTEST_SKIP() << "the kernel took the call after all";
  Pass(kSecond);
  EXPECT_EQ(Take(), "\r\nNO CARRIER\r\n");

  Type(dial);
  Pass(kSecond);
  Type("x");
  EXPECT_EQ(Take(), "\r\nNO CARRIER\r\n");
  Type("AT\r");
  EXPECT_EQ(Take(), "\r\nOK\r\n");
}

TEST_F(ModemTest, ThePeerHangingUpGivesItsLastBytesThenNoCarrier) {
  Open();
  const int peer = DialPeer();
  ASSERT_EQ(write(peer, "bye", 3), 3);
  close(peer);
  fds_.erase(std::find(fds_.begin(), fds_.end(), peer));
  EXPECT_EQ(TakeUntil("bye\r\nNO CARRIER\r\n"), "bye\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem_->Carrier());
  Type("AT\r");
  EXPECT_EQ(Take(), "AT\r\r\nOK\r\n");
}

TEST_F(ModemTest, DroppingDtrHangsUp) {
  Open();
  const int peer = DialPeer();
  modem_->ModemControl(0x0A);
  EXPECT_FALSE(modem_->Carrier());
  EXPECT_EQ(Take(), "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(PeerSeesHangUp(peer));
}

TEST_F(ModemTest, AutoAnswerTakesACallerAtTheFirstRing) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Open("modem:127.0.0.1:" + std::to_string(port));
  Type("ATE0S0=1\r");
  EXPECT_EQ(Take(), "ATE0S0=1\r\r\nOK\r\n");
  const int caller = Keep(ConnectRaw(port));
  EXPECT_EQ(TakeUntil("\r\nRING\r\n"), "\r\nRING\r\n");
  // The handshake takes its time.
  Pass(kSecond);
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(modem_->Carrier());
  Pass(kSecond);
  TakeConnectLine();

  // A second caller finds the line busy.
  const int second = Keep(ConnectRaw(port));
  char byte;
  EXPECT_TRUE(PumpUntil({modem_.get()}, [&] {
    pollfd p{second, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && read(second, &byte, 1) <= 0;
  }));

  ASSERT_EQ(write(caller, "hello", 5), 5);
  EXPECT_EQ(TakeUntil("hello"), "hello");
  Type("welcome");
  EXPECT_EQ(PeerReads(caller, 7), "welcome");

  // The caller hangs up: the carrier goes, and the next one may call.
  close(caller);
  fds_.erase(std::find(fds_.begin(), fds_.end(), caller));
  EXPECT_EQ(TakeUntil("\r\nNO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem_->Carrier());
  Keep(ConnectRaw(port));
  EXPECT_EQ(TakeUntil("\r\nRING\r\n"), "\r\nRING\r\n");
  Pass(2 * kSecond);
  TakeConnectLine();
}

TEST_F(ModemTest, WithoutAutoAnswerItRingsUntilAnswered) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Open("modem:127.0.0.1:" + std::to_string(port));
  Type("ATE0\r");
  Take();
  const int caller = Keep(ConnectRaw(port));
  ASSERT_EQ(write(caller, "early", 5), 5);
  EXPECT_EQ(TakeUntil("\r\nRING\r\n"), "\r\nRING\r\n");
  EXPECT_FALSE(modem_->Carrier());
  Pass(5 * kSecond);
  EXPECT_EQ(Take(), "");
  Pass(kSecond);
  EXPECT_EQ(Take(), "\r\nRING\r\n");
  // A reset or a hang-up leaves a ringing caller ringing.
  Type("ATZ\rATE0H\r");
  EXPECT_EQ(Take(), "\r\nOK\r\nATE0H\r\r\nOK\r\n");
  // ATA answers after the handshake; what the caller sent while it rang
  // comes after the CONNECT.
  Type("ATA\r");
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(modem_->Carrier());
  Pass(2 * kSecond);
  TakeConnectLine();
  EXPECT_EQ(TakeUntil("early"), "early");
}

// A modem with an exchange on its line, the test playing the exchange.
class ModemExchangeTest : public ModemTest {
 protected:
  void OpenWith(const std::string& options) {
    exchange_ = Keep(ListenRaw(exchangePort_));
    Open("modem,exchange=127.0.0.1:" + std::to_string(exchangePort_) + options);
  }
  // The modem's next call at the exchange: its socket, once the request
  // (expected to be `request`) has been read.
  int NextCall(const std::string& request) {
    const int fd = Accept(exchange_);
    EXPECT_EQ(ReadPolling({modem_.get()}, fd, 64, true), request);
    return fd;
  }
  void Say(int fd, const std::string& text) {
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // No call comes to the exchange while the modem is polled a while.
  bool NoCall() {
    for (int i = 0; i < 200; ++i) {
      modem_->Poll();
      pollfd p{exchange_, POLLIN, 0};
      if (poll(&p, 1, 1) > 0) return false;
    }
    return true;
  }

  int exchange_ = -1;
  int exchangePort_ = 0;
};

// A dial string of digits, blanks, dashes and parentheses is a number for the
// exchange; one with a colon or a letter is a host, dialled over TCP.
struct NumberCase {
  const char* name;
  const char* dial;
  const char* request;
};

class ModemNumberTest : public ModemExchangeTest,
                        public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ModemNumberTest, IsCalledAtTheExchange) {
  OpenWith("");
  Type("ATE0\r");
  Take();
  Type(std::string("AT") + GetParam().dial + "\r");
  const int call = NextCall(GetParam().request);
  Say(call, "WAITING\r\n");
  Pass(kSecond);
  EXPECT_EQ(Take(), "");  // ringing at the far end: nothing yet
  EXPECT_FALSE(modem_->Carrier());
  // The partner's first bytes come right behind the exchange's CONNECT.
  Say(call, "CONNECT\r\nhello");
  TakeConnectLine();
  EXPECT_EQ(TakeUntil("hello"), "hello");
  Type("hi");
  EXPECT_EQ(PeerReads(call, 2), "hi");
}

INSTANTIATE_TEST_SUITE_P(
    Modem, ModemNumberTest,
    ::testing::Values(NumberCase{"Tone", "DT 4711", "CALL 4711\r\n"},
                      NumberCase{"DashesAndParentheses", "DT (555) 47-11", "CALL 5554711\r\n"},
                      NumberCase{"PulseTheOpenTable", "DP0", "CALL 0\r\n"},
                      NumberCase{"NoToneLetter", "D 4711", "CALL 4711\r\n"}),
    [](const ::testing::TestParamInfo<NumberCase>& c) { return std::string(c.param.name); });

TEST_F(ModemExchangeTest, AHostIsStillDialledOverTcp) {
  OpenWith("");
  const int peer = DialPeer();
  EXPECT_TRUE(modem_->Carrier());
  EXPECT_TRUE(NoCall());
  Type("x");
  EXPECT_EQ(PeerReads(peer, 1), "x");
}

// How a dialled number's call can end before anyone is there.
struct UnreachedCase {
  const char* name;
  const char* answer;  // the exchange's, then it hangs up
  const char* result;
};

class ModemUnreachedTest : public ModemExchangeTest,
                           public ::testing::WithParamInterface<UnreachedCase> {};

TEST_P(ModemUnreachedTest, EndsTheDialWithItsResult) {
  OpenWith("");
  Type("ATE0\r");
  Take();
  Type("ATDT 4711\r");
  const int call = NextCall("CALL 4711\r\n");
  Say(call, GetParam().answer);
  close(call);
  fds_.erase(std::find(fds_.begin(), fds_.end(), call));
  const std::string result = GetParam().result;
  EXPECT_EQ(TakeUntil(result), result);
  EXPECT_FALSE(modem_->Carrier());
  Type("AT\r");
  EXPECT_EQ(Take(), "\r\nOK\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Modem, ModemUnreachedTest,
    ::testing::Values(UnreachedCase{"Busy", "BUSY\r\n", "\r\nBUSY\r\n"},
                      UnreachedCase{"TimedOut", "WAITING\r\nTIMEOUT\r\n", "\r\nNO CARRIER\r\n"},
                      UnreachedCase{"Refused", "ERROR too many dial attempts\r\n",
                                    "\r\nNO CARRIER\r\n"},
                      UnreachedCase{"HungUp", "WAITING\r\n", "\r\nNO CARRIER\r\n"}),
    [](const ::testing::TestParamInfo<UnreachedCase>& c) { return std::string(c.param.name); });

// Nobody comes to the number: the dial ends after S7 seconds, and the modem
// hangs up at the exchange.
TEST_F(ModemExchangeTest, AWaitingDialEndsAfterS7) {
  OpenWith("");
  Type("ATE0S7=3\r");
  Take();
  Type("ATDT 4711\r");
  const int call = NextCall("CALL 4711\r\n");
  Say(call, "WAITING\r\n");
  Pass(2 * kSecond);
  EXPECT_EQ(Take(), "");
  Pass(kSecond);
  EXPECT_EQ(Take(), "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(PeerSeesHangUp(call));
}

TEST_F(ModemExchangeTest, AnExchangeOutOfReachIsNoCarrier) {
  const test::ReservedPort refusing;
  Open("modem,exchange=127.0.0.1:" + refusing.str());
  Type("ATE0\rATDT 4711\r");
  EXPECT_EQ(TakeUntil("\r\nOK\r\n\r\nNO CARRIER\r\n"), "ATE0\r\r\nOK\r\n\r\nNO CARRIER\r\n");
}

// With a number of its own the modem waits on it at the exchange while it
// answers by itself; a caller there rings and is answered as a listening
// port's caller is.
TEST_F(ModemExchangeTest, AutoAnswerWaitsOnTheOwnNumberAndAnswersItsCallers) {
  OpenWith(",number=4711,telnet");
  Type("ATE0\r");
  Take();
  EXPECT_TRUE(NoCall());

  Type("ATS0=1\r");
  EXPECT_EQ(Take(), "\r\nOK\r\n");
  for (int caller = 0; caller < 2; ++caller) {
    SCOPED_TRACE(caller);
    const int call = NextCall("CALL 4711\r\n");
    Say(call, "WAITING\r\n");
    Pass(kSecond);
    EXPECT_EQ(Take(), "");
    // Joined: the caller rings, and is answered after the handshake; the
    // telnet offers of the answering side go to it.
    Say(call, "CONNECT\r\nearly");
    EXPECT_EQ(TakeUntil("\r\nRING\r\n"), "\r\nRING\r\n");
    EXPECT_FALSE(modem_->Carrier());
    Pass(2 * kSecond);
    TakeConnectLine();
    EXPECT_EQ(TakeUntil("early"), "early");
    const std::string offers = PeerReads(call, 15);
    EXPECT_EQ(offers.substr(offers.size() - 3), "\xff\xfb\x01");  // IAC WILL ECHO
    // The caller hangs up: NO CARRIER, and the modem waits on its number again.
    close(call);
    fds_.erase(std::find(fds_.begin(), fds_.end(), call));
    EXPECT_EQ(TakeUntil("\r\nNO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  }
  // Auto-answer off: the wait at the exchange ends.
  const int call = NextCall("CALL 4711\r\n");
  Type("ATS0=0\r");
  EXPECT_TRUE(PeerSeesHangUp(call));
  EXPECT_TRUE(NoCall());
}

// A caller that rings unanswered, sends and hangs up passes nothing: what it
// sent goes with its call.
TEST_F(ModemTest, AnUnansweredCallersBytesGoWithItsCall) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Open("modem:127.0.0.1:" + std::to_string(port));
  Type("ATE0\r");
  Take();
  const int caller = Keep(ConnectRaw(port));
  ASSERT_EQ(write(caller, "\xEEunanswered", 11), 11);
  EXPECT_EQ(TakeUntil("\r\nRING\r\n"), "\r\nRING\r\n");
  Pass(kSecond);
  close(caller);
  fds_.erase(std::find(fds_.begin(), fds_.end(), caller));
  Pass(kSecond);
  EXPECT_EQ(Take(), "");
  Type("AT\r");
  EXPECT_EQ(Take(), "\r\nOK\r\n");
  EXPECT_FALSE(modem_->Carrier());
}

// Through the PC's UART on the virtual clock: a caller's CONNECT line reaches
// the receive register one character time after another, after the
// handshake, and the carrier is up only once its last byte is there.
TEST(ModemOnTheUart, TheConnectLineComesAtLineSpeedAndThenTheCarrier) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Pc pc(Clock::Kind::Virtual, 12 * 3600);
  pc.com(0).Attach(Make("modem:127.0.0.1:" + std::to_string(port)));
  pc.Out(0x3FC, 0x0B);  // DTR on, as the driver leaves it; 9600 8N1 as the BIOS does
  for (char ch : std::string("ATE0S0=1\r")) pc.Out(0x3F8, static_cast<std::uint8_t>(ch));
  const int caller = ConnectRaw(port);

  struct Arrival {
    char byte;
    Micros at;
    bool carrier;
  };
  const std::string expected = "ATE0S0=1\r\r\nOK\r\n\r\nRING\r\n\r\nCONNECT 9600\r\n";
  std::vector<Arrival> got;
  const Micros deadline = pc.clock().Now() + 30 * kSecond;
  while (got.size() < expected.size() && pc.clock().Now() < deadline) {
    if (pc.In(0x3FD) & 0x01) {
      const bool carrier = (pc.In(0x3FE) & 0x80) != 0;
      got.push_back({static_cast<char>(pc.In(0x3F8)), pc.clock().Now(), carrier});
    } else {
      pc.Idle();
    }
  }
  std::string text;
  for (const Arrival& a : got) text += a.byte;
  ASSERT_EQ(text, expected);

  const std::size_t connect = expected.size() - 16;  // "\r\nCONNECT 9600\r\n"
  EXPECT_GE(got[connect].at - got[connect - 1].at, 2 * kSecond) << "the handshake";
  const std::int64_t character = pc.com(0).CharacterNanos();
  for (std::size_t i = connect; i < got.size(); ++i) {
    const auto n = static_cast<std::int64_t>(i - connect);
    EXPECT_EQ(got[i].at - got[connect].at, (n * character + 999) / 1000) << i;
    EXPECT_EQ(got[i].carrier, i + 1 == got.size()) << i;
  }
  EXPECT_TRUE(pc.In(0x3FE) & 0x80);
  close(caller);
}

}  // namespace
}  // namespace kestrane
