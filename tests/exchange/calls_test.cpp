// The exchange as its callers meet it: the built server on loopback, called
// over TCP and WebSocket.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

#include "exchange/caller.h"
#include "support/exchange.h"

namespace kestrane::test {
namespace {

using namespace std::chrono_literals;

// Every byte value, so that nothing on the way is taken for a control.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

class CallsTest : public testing::Test {
 protected:
  std::unique_ptr<Caller> Dial(Via via, const std::string& number, const std::string& expect) {
    auto caller = std::make_unique<Caller>(
        via, via == Via::kTcp ? exchange_.tcp_port() : exchange_.ws_port());
    EXPECT_TRUE(caller->connected());
    caller->Send("CALL " + number + "\r\n");
    EXPECT_EQ(caller->Line(), expect) << "calling " << number << " over " << Name(via);
    return caller;
  }

  // No rate cap to wait on: a stream passes as fast as its callers take it.
  ExchangeServer exchange_{{"--wait-timeout=2", "--rate=1000000000"}};
};

class JoinedTest : public CallsTest, public testing::WithParamInterface<std::tuple<Via, Via>> {};

TEST_P(JoinedTest, BytesPassUnchangedBothWaysAndAHangUpEndsTheCall) {
  const auto [firstVia, secondVia] = GetParam();
  auto first = Dial(firstVia, "4711", "WAITING");
  // Sent while waiting: kept for the partner.
  ASSERT_TRUE(first->Send("early"));
  auto second = Dial(secondVia, "4711", "CONNECT");
  EXPECT_EQ(first->Line(), "CONNECT");
  EXPECT_EQ(second->Read(5), "early");

  const std::string bytes = AllBytes();
  ASSERT_TRUE(first->Send(bytes));
  EXPECT_EQ(second->Read(bytes.size()), bytes);
  ASSERT_TRUE(second->Send(bytes.substr(128)));
  ASSERT_TRUE(second->Send(bytes.substr(0, 128)));
  EXPECT_EQ(first->Read(bytes.size()), bytes.substr(128) + bytes.substr(0, 128));

  second->Close();
  EXPECT_TRUE(first->HungUp());
  EXPECT_TRUE(exchange_.WaitForLog("call 4711: ")) << exchange_.Log();
  // The number is free again.
  Dial(secondVia, "4711", "WAITING");
}

TEST_P(JoinedTest, TheFirstCallerHangingUpEndsTheCallToo) {
  const auto [firstVia, secondVia] = GetParam();
  auto first = Dial(firstVia, "12", "WAITING");
  auto second = Dial(secondVia, "12", "CONNECT");
  ASSERT_EQ(first->Line(), "CONNECT");
  // What it sent just before it hung up still arrives.
  first->Send("bye");
  first->Close();
  EXPECT_EQ(second->Read(3), "bye");
  EXPECT_TRUE(second->HungUp());
}

// Far more than the buffers on the way hold, taken late by its reader: the
// exchange's writes fill the socket and wait for it, its buffer wraps round.
TEST_P(JoinedTest, AStreamLargerThanEveryBufferPassesWholeAndInOrder) {
  const auto [firstVia, secondVia] = GetParam();
  auto first = Dial(firstVia, "31", "WAITING");
  auto second = Dial(secondVia, "31", "CONNECT");
  ASSERT_EQ(first->Line(), "CONNECT");
  std::string stream(4 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < stream.size(); ++i) {
    stream[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  std::thread send([&] {
    constexpr std::size_t kChunk = 64 * 1024;
    for (std::size_t at = 0; at < stream.size(); at += kChunk) {
      if (!first->Send(std::string_view(stream).substr(at, kChunk))) return;
    }
  });
  std::this_thread::sleep_for(300ms);
  const std::string received = second->Read(stream.size(), 20s);
  send.join();
  ASSERT_EQ(received.size(), stream.size());
  const auto [got, wanted] = std::mismatch(received.begin(), received.end(), stream.begin());
  EXPECT_TRUE(got == received.end()) << "differs from byte " << got - received.begin();
}

INSTANTIATE_TEST_SUITE_P(Transports, JoinedTest,
                         testing::Combine(testing::Values(Via::kTcp, Via::kWebSocket),
                                          testing::Values(Via::kTcp, Via::kWebSocket)),
                         [](const auto& param) {
                           return std::string(Name(std::get<0>(param.param))) + "_to_" +
                                  Name(std::get<1>(param.param));
                         });

TEST_F(CallsTest, AThirdCallerOfANumberInACallIsBusy) {
  auto first = Dial(Via::kTcp, "4711", "WAITING");
  auto second = Dial(Via::kWebSocket, "4711", "CONNECT");
  auto third = Dial(Via::kTcp, "4711", "BUSY");
  EXPECT_TRUE(third->HungUp());
  auto fourth = Dial(Via::kWebSocket, "4711", "BUSY");
  EXPECT_TRUE(fourth->HungUp());
  // The call itself goes on.
  ASSERT_EQ(first->Line(), "CONNECT");
  first->Send("x");
  EXPECT_EQ(second->Read(1), "x");
  // Numbers are told apart digit by digit.
  Dial(Via::kTcp, "04711", "WAITING");
}

TEST_F(CallsTest, AWaitingCallerTimesOut) {
  auto caller = Dial(Via::kTcp, "99", "WAITING");
  EXPECT_EQ(caller->Line(4000ms), "TIMEOUT");
  EXPECT_TRUE(caller->HungUp());
  EXPECT_TRUE(exchange_.WaitForLog("TIMEOUT on 99")) << exchange_.Log();
  // The number is free again.
  Dial(Via::kWebSocket, "99", "WAITING");
}

TEST_F(CallsTest, AWaitingCallerWhoHangsUpFreesTheNumber) {
  Dial(Via::kWebSocket, "5", "WAITING")->Close();
  ASSERT_TRUE(exchange_.WaitForLog("hung up waiting on 5")) << exchange_.Log();
  Dial(Via::kTcp, "5", "WAITING");
}

TEST_F(CallsTest, NumberZeroJoinsStrangersInPairsAndIsNeverBusy) {
  std::unique_ptr<Caller> callers[6];
  for (int pair = 0; pair < 3; ++pair) {
    callers[2 * pair] = Dial(pair % 2 ? Via::kWebSocket : Via::kTcp, "0", "WAITING");
    callers[2 * pair + 1] = Dial(Via::kTcp, "0", "CONNECT");
    EXPECT_EQ(callers[2 * pair]->Line(), "CONNECT");
  }
  for (int pair = 0; pair < 3; ++pair) {
    const std::string mark(1, static_cast<char>('a' + pair));
    callers[2 * pair]->Send(mark);
    callers[2 * pair + 1]->Send(mark + mark);
    EXPECT_EQ(callers[2 * pair + 1]->Read(1), mark);
    EXPECT_EQ(callers[2 * pair]->Read(2), mark + mark);
  }
  callers[2]->Close();
  EXPECT_TRUE(callers[3]->HungUp());
  callers[0]->Send("still");
  EXPECT_EQ(callers[1]->Read(5), "still");
}

TEST_F(CallsTest, TextFramesCountAsBytes) {
  auto first = std::make_unique<Caller>(Via::kWebSocket, exchange_.ws_port(), true);
  first->Send("CALL 8\n");
  ASSERT_EQ(first->Line(), "WAITING");
  auto second = Dial(Via::kTcp, "8", "CONNECT");
  first->Send("text");
  EXPECT_EQ(second->Read(4), "text");
}

}  // namespace
}  // namespace kestrane::test
