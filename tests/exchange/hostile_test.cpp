// Callers who break the rules, against the built server: each is refused or
// held to its limits while the other calls go on, and the exchange's memory
// stays bounded.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exchange/caller.h"
#include "support/exchange.h"

namespace kestrane::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A call between two callers from another loopback address than the
// hostile one, checked to still pass bytes both ways promptly.
class Bystanders {
 public:
  // The caller left waiting learns of its partner by a CONNECT line of its own. It is read here,
  // or it would stand before the "pong" in the first round trip.
  Bystanders(ExchangeServer& exchange, const std::string& number)
      : first_(Dial(exchange, Via::kTcp, number, "WAITING", "127.0.0.2")),
        second_(Dial(exchange, Via::kWebSocket, number, "CONNECT", "127.0.0.2")) {
    EXPECT_EQ(first_->Line(), "CONNECT");
  }
  // One round trip; how long it took.
  Clock::duration RoundTrip() {
    const Clock::time_point start = Clock::now();
    first_->Send("ping");
    EXPECT_EQ(second_->Read(4), "ping");
    second_->Send("pong");
    EXPECT_EQ(first_->Read(4), "pong");
    return Clock::now() - start;
  }

 private:
  // Members are initialised in this order, which the constructor needs: the first caller must be
  // waiting on the number before the second dials it, or the answers WAITING and CONNECT would
  // change places.
  std::unique_ptr<Caller> first_;
  std::unique_ptr<Caller> second_;
};

struct Refusal {
  const char* name;
  Via via;
  std::string sent;
  std::string answer;
};

class RefusalTest : public testing::TestWithParam<Refusal> {};

// Each case has an exchange to itself. The bystanders dial only after the refusal, which shows
// that the exchange still takes new calls and passes their bytes.
TEST_P(RefusalTest, IsAnsweredWithAnErrorAndAHangUp) {
  const Refusal& r = GetParam();
  ExchangeServer exchange;
  Caller caller(r.via, r.via == Via::kTcp ? exchange.tcp_port() : exchange.ws_port());
  ASSERT_TRUE(caller.connected());
  caller.Send(r.sent);
  EXPECT_EQ(caller.Line(), r.answer);
  EXPECT_TRUE(caller.HungUp());
  Bystanders calls(exchange, "1");
  calls.RoundTrip();
}

// The first case gives its length, 6, because it holds a zero byte: built from the pointer alone,
// the string would stop after three bytes and lose its line end. With a line end the answer is
// "malformed"; the last two cases send 200 and 65 bytes without one and are "too long".
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusalTest,
    testing::Values(Refusal{"Garbage", Via::kTcp, std::string("\x16\x03\x01\x00\xff\n", 6),
                            "ERROR malformed request, expected CALL <number>"},
                    Refusal{"GarbageOverWebSocket", Via::kWebSocket, "HELLO\r\n",
                            "ERROR malformed request, expected CALL <number>"},
                    Refusal{"TooManyDigits", Via::kTcp, "CALL 123456789012345678901\n",
                            "ERROR malformed request, expected CALL <number>"},
                    Refusal{"NoLineEnd", Via::kTcp, std::string(200, 'C'),
                            "ERROR request too long"},
                    Refusal{"NoLineEndOverWebSocket", Via::kWebSocket, std::string(65, '1'),
                            "ERROR request too long"}),
    [](const testing::TestParamInfo<Refusal>& param) { return param.param.name; });

// One caller stops in the middle of its request and the other sends none at all; both must be cut
// off. The 3000ms given to each read leaves room beyond the one-second timeout.
TEST(Hostile, ASlowFirstRequestIsCutOff) {
  ExchangeServer exchange({"--request-timeout=1"});
  Caller slow(Via::kTcp, exchange.tcp_port());
  slow.Send("CALL 4");
  Caller silent(Via::kWebSocket, exchange.ws_port());
  ASSERT_TRUE(silent.connected());
  EXPECT_EQ(slow.Line(3000ms), "ERROR request too slow");
  EXPECT_TRUE(slow.HungUp());
  EXPECT_EQ(silent.Line(3000ms), "ERROR request too slow");
  EXPECT_TRUE(silent.HungUp());
}

// Both callers are Via::kTcp on the WebSocket port, so their bytes go out raw. The HTTP request
// asks for no upgrade and gets a 400; for the bare CALL only the hang-up is checked, not an
// answer.
TEST(Hostile, TheWebSocketPortRefusesPlainHttpAndBareCalls) {
  ExchangeServer exchange;
  Caller browser(Via::kTcp, exchange.ws_port());
  browser.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(browser.Line(), "HTTP/1.1 400 Bad Request");
  EXPECT_TRUE(browser.HungUp());
  Caller bare(Via::kTcp, exchange.ws_port());
  bare.Send("CALL 4711\r\n\r\n");
  EXPECT_TRUE(bare.HungUp());
}

struct Limit {
  const char* name;
  std::string option;
  int allowed;  // callers from one address let in while the first ones stay
  // False where the limit counts attempts instead of open connections: a caller who leaves then
  // makes no room for another.
  bool hanging_up_frees;
  std::string answer;
};

class LimitTest : public testing::TestWithParam<Limit> {};

TEST_P(LimitTest, RefusesTheCallerOverItAndServesTheOthers) {
  const Limit& l = GetParam();
  ExchangeServer exchange({l.option});
  std::vector<std::unique_ptr<Caller>> callers;
  // With 3 allowed, these wait on 100 (TCP), 101 (WebSocket) and 102 (TCP). The numbers differ so
  // that no two of them meet.
  for (int i = 0; i < l.allowed; ++i) {
    callers.push_back(
        Dial(exchange, i % 2 ? Via::kWebSocket : Via::kTcp, std::to_string(100 + i), "WAITING"));
  }
  // Neither of these sends a CALL, so the refusal has to come from connecting alone, on both
  // ports.
  for (Via via : {Via::kTcp, Via::kWebSocket}) {
    Caller over(via, via == Via::kTcp ? exchange.tcp_port() : exchange.ws_port());
    EXPECT_EQ(over.Line(), l.answer) << Name(via);
    EXPECT_TRUE(over.HungUp());
  }
  // Callers already in are served: two of them meet.
  auto partner = callers.back().get();
  // This hangs up the caller on 100. The partner, on 102, is held by a pointer to the Caller
  // itself, so erasing the first element leaves it valid. It must not be that first element, so a
  // limit here has to allow at least two callers.
  callers.front()->Close();
  callers.erase(callers.begin());
  ASSERT_TRUE(exchange.WaitForLog("hung up waiting on 100")) << exchange.Log();
  if (l.hanging_up_frees) {
    // Its place is free once its connection has closed, a moment after the
    // hang-up is logged.
    std::unique_ptr<Caller> again;
    // Tries again for up to two seconds while the answer is still the limit's. Each try dials the
    // partner's number, 100 + 3 - 1 = 102, so the first one let in must get CONNECT, and any other
    // answer fails.
    for (const Clock::time_point end = Clock::now() + 2s; Clock::now() < end;) {
      again = std::make_unique<Caller>(Via::kTcp, exchange.tcp_port());
      again->Send("CALL " + std::to_string(100 + l.allowed - 1) + "\n");
      const std::string answer = again->Line();
      if (answer != l.answer) {
        EXPECT_EQ(answer, "CONNECT");
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(partner->Line(), "CONNECT");
    again->Send("ok");
    EXPECT_EQ(partner->Read(2), "ok");
  } else {
    // The caller on 100 has gone, but its dial still counts, so the next connection is refused as
    // before.
    Caller over(Via::kTcp, exchange.tcp_port());
    EXPECT_EQ(over.Line(), l.answer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    testing::Values(Limit{"PerAddress", "--per-address=3", 3, true,
                          "ERROR too many connections from this address"},
                    Limit{"InAll", "--connections=3", 3, true, "ERROR too many connections"},
                    Limit{"DialsPerMinute", "--dials=3", 3, false,
                          "ERROR too many dial attempts from this address this minute"}),
    [](const testing::TestParamInfo<Limit>& param) { return param.param.name; });

TEST(Hostile, AFlooderIsHeldToTheRateAndOthersAreServed) {
  constexpr int kRate = 2000;
  ExchangeServer exchange({"--rate=" + std::to_string(kRate)});
  auto flooder = Dial(exchange, Via::kTcp, "66", "WAITING");
  auto victim = Dial(exchange, Via::kWebSocket, "66", "CONNECT");
  ASSERT_EQ(flooder->Line(), "CONNECT");
  Bystanders calls(exchange, "1");
  // Taken once both calls are up, so that the growth checked at the end leaves out the cost of
  // setting them up.
  const long before = exchange.ResidentKb();

  constexpr auto kFlood = 2s;
  std::thread flood([&] {
    const std::string chunk(64 * 1024, 'x');
    const Clock::time_point end = Clock::now() + kFlood;
    while (Clock::now() < end) {
      // The time left is the limit for each send. The exchange holds the flooder back, and a send
      // with a longer limit could keep this thread running past the end of the flood.
      flooder->Send(chunk, std::chrono::duration_cast<Caller::Duration>(end - Clock::now()));
    }
  });
  std::size_t received = 0;
  // Reads for 500ms longer than the flood lasts, to take in what is still on its way. The count is
  // written in this thread and read only after the join, so it needs no lock.
  std::thread drain([&] { received = victim->Drain(kFlood + 500ms).size(); });
  Clock::duration slowest{};
  // Measures the other call while the flood runs and keeps its worst round trip, since an average
  // could hide a single long stall.
  for (const Clock::time_point end = Clock::now() + kFlood; Clock::now() < end;) {
    slowest = std::max(slowest, calls.RoundTrip());
    std::this_thread::sleep_for(50ms);
  }
  flood.join();
  drain.join();

  // A second's burst and the rate for the rest, and what the buffer held.
  EXPECT_LE(received, kRate * 4 + 4096);
  // At 2000 a second, a burst of 2000 and 2.5 seconds of reading make 7000, within the upper bound
  // of 8000 + 4096. This lower bound shows that the flooder was slowed and not simply cut off.
  EXPECT_GT(received, kRate);
  EXPECT_LT(slowest, 200ms);
  EXPECT_LT(exchange.ResidentKb() - before, 2048);
}

TEST(Hostile, ACallerWhoNeverReadsSlowsItsPartnerAndIsHungUp) {
  // No rate to speak of, so that the buffers on the way fill at once.
  ExchangeServer exchange({"--stall-timeout=2", "--rate=1000000000"});
  auto sender = Dial(exchange, Via::kTcp, "77", "WAITING");
  // After its CONNECT this caller is never read from again, yet its connection stays open.
  auto deaf = Dial(exchange, Via::kTcp, "77", "CONNECT");
  ASSERT_EQ(sender->Line(), "CONNECT");
  Bystanders calls(exchange, "1");
  const long before = exchange.ResidentKb();

  // More than every buffer on the way holds: the sender is held back.
  const std::string lot(32 * 1024 * 1024, 'y');
  // False means that the 32 MiB were not all taken within a second. The checks that follow run
  // while the sender is held back, before the hang-up.
  EXPECT_FALSE(sender->Send(lot, 1000ms));
  EXPECT_LT(calls.RoundTrip(), 200ms);
  EXPECT_LT(exchange.ResidentKb() - before, 2048);
  // The stall timeout is 2 seconds, so 4 are enough for the hang-up to arrive. It is the sender
  // that is checked: a call ends for both when one side stops reading.
  EXPECT_TRUE(sender->HungUp(4000ms));
  EXPECT_TRUE(exchange.WaitForLog("stopped reading")) << exchange.Log();
  calls.RoundTrip();
}

// Sets up a caller in each state before the signal: waiting, connected, and halfway through a
// request. The first and last are told why they are dropped; the connected pair is checked only
// for the hang-up.
TEST(Hostile, SigtermRefusesTheWaitingEndsTheCallsAndExits) {
  ExchangeServer exchange;
  auto waiting = Dial(exchange, Via::kWebSocket, "3", "WAITING");
  auto first = Dial(exchange, Via::kTcp, "4", "WAITING");
  auto second = Dial(exchange, Via::kWebSocket, "4", "CONNECT");
  ASSERT_EQ(first->Line(), "CONNECT");
  Caller undecided(Via::kTcp, exchange.tcp_port());
  undecided.Send("CA");

  ::kill(exchange.pid(), SIGTERM);
  EXPECT_EQ(waiting->Line(), "ERROR server shutting down");
  EXPECT_EQ(undecided.Line(), "ERROR server shutting down");
  EXPECT_TRUE(first->HungUp());
  EXPECT_TRUE(second->HungUp());
  EXPECT_EQ(exchange.Stop(SIGTERM), 0);
  const std::string log = exchange.Log();
  EXPECT_NE(log.find("call 4: "), std::string::npos) << log;
  EXPECT_NE(log.find("server shutting down"), std::string::npos) << log;
  EXPECT_NE(log.find("stopped"), std::string::npos) << log;
  // The exchange has exited by now, so its port must no longer accept a connection.
  Caller late(Via::kTcp, exchange.tcp_port());
  EXPECT_FALSE(late.connected());
}

}  // namespace
}  // namespace kestrane::test
