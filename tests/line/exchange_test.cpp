// The exchange line on loopback, the test playing the exchange by hand: the
// request, the status lines that never reach the UART, the carrier, and the
// call placed again after a refusal or a hang-up.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "loopback.h"
#include "platform/line.h"

namespace kestrane {
namespace {

class ExchangeLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = ListenRaw(port_);
    line_ = Make("exchange:127.0.0.1:" + std::to_string(port_) + "/4711");
    ASSERT_TRUE(line_);
  }
  void TearDown() override { close(listener_); }

  // The line's next call: its socket, once its request has been read.
  int NextCall() {
    const int fd = AcceptPolling({line_.get()}, listener_);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ReadPolling({line_.get()}, fd, 64, true), "CALL 4711\r\n");
    return fd;
  }
  void Say(int fd, const std::string& text) {
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void PollFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) line_->Poll();
  }
  // What the UART receives after polling a while.
  std::string Received() {
    PollFor(std::chrono::milliseconds(200));
    std::string text;
    while (auto byte = line_->Receive()) text += static_cast<char>(*byte);
    return text;
  }
  std::string ReceivedUntil(std::size_t length) {
    std::string text;
    PumpUntil({line_.get()}, [&] {
      while (auto byte = line_->Receive()) text += static_cast<char>(*byte);
      return text.size() >= length;
    });
    return text;
  }

  int listener_ = -1;
  int port_ = 0;
  std::unique_ptr<Line> line_;
};

TEST_F(ExchangeLineTest, WaitsThenCarriesThePartnersBytesAndCallsAgainAfterTheHangUp) {
  const int call = NextCall();
  Say(call, "WAITING\r\n");
  EXPECT_EQ(Received(), "");
  EXPECT_FALSE(line_->Carrier());
  // What is typed while nobody is there goes nowhere.
  line_->Send('x');

  // The partner's first bytes come with the CONNECT line: they are the
  // UART's, the status lines are not.
  Say(call, "CONNECT\r\nhello");
  EXPECT_TRUE(PumpUntil({line_.get()}, [&] { return line_->Carrier(); }));
  EXPECT_EQ(ReceivedUntil(5), "hello");
  for (const char ch : std::string("hi\r\n\xff")) line_->Send(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(ReadPolling({line_.get()}, call, 5), "hi\r\n\xff");

  // The partner hangs up: the last bytes, then no carrier, and the number is
  // called again.
  Say(call, "bye");
  close(call);
  EXPECT_TRUE(PumpUntil({line_.get()}, [&] { return !line_->Carrier(); }));
  EXPECT_EQ(ReceivedUntil(3), "bye");
  const int again = NextCall();
  Say(again, "CONNECT\r\n");
  EXPECT_TRUE(PumpUntil({line_.get()}, [&] { return line_->Carrier(); }));
  close(again);
}

// Whatever ends a call before the join leaves the carrier low, shows the
// UART nothing, and the number is called again after a pause: as soon as a
// TCP line would call its peer again when the call was lost, a while later
// when the exchange answered it with a refusal.
struct RefusalCase {
  const char* name;
  const char* answer;  // then the exchange hangs up
  bool refused;
};

constexpr const char* kEndlessLine =
    "WAITING\r\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "x"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

class ExchangeRefusalTest : public ExchangeLineTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExchangeRefusalTest, TheCallIsPlacedAgain) {
  const int call = NextCall();
  Say(call, GetParam().answer);
  close(call);
  const auto ended = std::chrono::steady_clock::now();
  const int again = NextCall();
  const auto pause = std::chrono::steady_clock::now() - ended;
  if (GetParam().refused) {
    EXPECT_GE(pause, std::chrono::seconds(4));
  } else {
    EXPECT_LT(pause, std::chrono::seconds(2));
  }
  EXPECT_FALSE(line_->Carrier());
  EXPECT_EQ(Received(), "");
  close(again);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ExchangeRefusalTest,
    ::testing::Values(RefusalCase{"Busy", "BUSY\r\n", true},
                      RefusalCase{"TimedOut", "WAITING\r\nTIMEOUT\r\n", true},
                      RefusalCase{"Error", "ERROR too many dial attempts\r\n", true},
                      // Bare LF ends a status line as well.
                      RefusalCase{"BareLineFeed", "WAITING\nBUSY\n", true},
                      RefusalCase{"NotAnExchange", "SSH-2.0-OpenSSH_9.2\r\n", true},
                      RefusalCase{"EndlessLine", kEndlessLine, true},
                      RefusalCase{"LostWhileWaiting", "WAITING\r\n", false},
                      RefusalCase{"NoAnswer", "", false}),
    [](const ::testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace kestrane
