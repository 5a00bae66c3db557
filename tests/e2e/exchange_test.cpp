// The game at a real kestrane-exchange on loopback: a modem in the Terminal
// dials a number and a server-mode modem answering that number greets it; a
// busy number and one nobody comes to; an exchange line calling its number
// again after a hang-up. (Duels through the exchange are among the duel tests.) All
// run on the real clock, as the exchange keeps time of its own.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_game.h"
#include "support/exchange.h"
#include "support/files.h"
#include "support/net.h"

namespace kestrane::e2e {
namespace {

std::string HayesSettings(const std::string& codename) {
  return test::SettingsFile{.codename = codename, .hayesModem = 1}.Bytes();
}

std::string ExchangeAt(const test::ExchangeServer& exchange) {
  return "127.0.0.1:" + std::to_string(exchange.tcp_port());
}

// The rows of a dump-text file inside the terminal's box, blanks at the end
// cut off; the status line last.
std::vector<std::string> Terminal(const std::string& dump) {
  const std::vector<std::string> lines = Lines(dump);
  std::vector<std::string> rows;
  const std::string frame = "\u2551";  // ║
  for (std::size_t row = 5; row <= 20 && row <= lines.size(); ++row) {
    const std::string& line = lines[row - 1];
    const std::size_t left = line.find(frame);
    if (left == std::string::npos) continue;
    const std::size_t right = line.find(frame, left + frame.size());
    std::string inside = line.substr(left + frame.size(), right - left - frame.size());
    rows.push_back(inside.substr(0, inside.find_last_not_of(' ') + 1));
  }
  if (lines.size() >= 21) rows.push_back(lines[20]);
  return rows;
}

bool Shows(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row == text) return true;
  }
  return false;
}

// The status line shows `label` between its frame characters.
bool Labelled(const std::vector<std::string>& rows, const std::string& label) {
  return !rows.empty() && rows.back().find("\u2561" + label + "\u255E") != std::string::npos;
}

// Waits until the run has written `name` (a dump the script made).
bool WaitForFile(const Game& game, const std::string& name) {
  for (int waited = 0; waited < 30000; waited += 20) {
    if (std::filesystem::exists(game.dir() / name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The server presses F3 (auto-answer on: its modem waits on 4711 at the
// exchange); the caller dials 4711 in F1's dialling dialog. The server's
// modem rings and answers, the caller is greeted; once the caller has gone
// the server's modem says NO CARRIER.
TEST(ExchangeTerminal, ACallerDialsTheNumberAndTheServerModemAnswersIt) {
  test::ExchangeServer exchange;
  Game server;
  Game caller;
  server.Put("KESTRANE.SET", HayesSettings("Kestrel"));
  caller.Put("KESTRANE.SET", HayesSettings("Visitor"));
  RunningGame serving = server.Start(
      "wait 500\ntap F6\nwait 1500\ntap F3\nwait 8000\ndump-text server.txt\n"
      "wait 6000\ndump-text after.txt\ntap Esc\nwait 300\ntap Esc\n",
      {"--clock=real", "--com1=modem,exchange=" + ExchangeAt(exchange) + ",number=4711"});
  RunningGame calling = caller.Start(
      "wait 500\ntap F6\nwait 3500\ntap F1\nwait 300\npress Ctrl\ntap End\nrelease Ctrl\n"
      "type 4711\ntap Enter\nwait 7000\ndump-text caller.txt\ntap Esc\nwait 300\ntap Esc\n",
      {"--clock=real", "--com1=modem,exchange=" + ExchangeAt(exchange)});
  const GameRun called = calling.Wait(40);
  const GameRun served = serving.Wait(40);
  ASSERT_EQ(called.exitCode, 0) << called.stderrText;
  ASSERT_EQ(served.exitCode, 0) << served.stderrText;

  const std::vector<std::string> callerScreen = Terminal(called.File("caller.txt"));
  EXPECT_TRUE(Shows(callerScreen, "This is Kestrane v. 1.12 server, Welcome!"))
      << called.File("caller.txt");
  EXPECT_TRUE(Shows(callerScreen, "You have reached the \"Kestrel\"!"))
      << called.File("caller.txt");
  EXPECT_TRUE(Labelled(callerScreen, "Online")) << called.File("caller.txt");
  // Nothing of the exchange's own reached either terminal.
  for (const char* word : {"WAITING", "CALL 4711"}) {
    EXPECT_EQ(called.File("caller.txt").find(word), std::string::npos) << word;
    EXPECT_EQ(served.File("server.txt").find(word), std::string::npos) << word;
  }

  const std::vector<std::string> serverScreen = Terminal(served.File("server.txt"));
  EXPECT_TRUE(Shows(serverScreen, "RING")) << served.File("server.txt");
  EXPECT_TRUE(Shows(serverScreen, "CONNECT 9600")) << served.File("server.txt");
  EXPECT_TRUE(Shows(serverScreen, "Connected!")) << served.File("server.txt");
  EXPECT_TRUE(Labelled(serverScreen, "Online")) << served.File("server.txt");
  EXPECT_TRUE(exchange.WaitForLog("call 4711: ")) << exchange.Log();
  const std::vector<std::string> after = Terminal(served.File("after.txt"));
  EXPECT_FALSE(Shows(serverScreen, "NO CARRIER")) << served.File("server.txt");
  EXPECT_TRUE(Shows(after, "NO CARRIER")) << served.File("after.txt");
  EXPECT_TRUE(Labelled(after, "Offline")) << served.File("after.txt");
}

// A dial that ends before anyone answers, typed in the Terminal: what the
// modem shows.
struct UnansweredCase {
  const char* name;
  std::vector<std::string> exchangeOptions;
  bool occupied;       // two others are in a call on the number
  const char* typed;   // after the Terminal's set-up
  const char* result;  // the modem's last line
};

class ExchangeUnanswered : public testing::TestWithParam<UnansweredCase> {};

// Calls `number` at the exchange from the test: the socket, once the exchange
// has answered with `status`.
int CallFromTest(const test::ExchangeServer& exchange, const std::string& number,
                 const std::string& status) {
  const int fd = test::Call(exchange.tcp_port());
  EXPECT_GE(fd, 0);
  const std::string request = "CALL " + number + "\r\n";
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::string answer;
  char byte = 0;
  while (!answer.ends_with("\n") && ::read(fd, &byte, 1) == 1) answer += byte;
  EXPECT_EQ(answer, status + "\r\n");
  return fd;
}

TEST_P(ExchangeUnanswered, TheModemSaysSo) {
  const UnansweredCase& c = GetParam();
  test::ExchangeServer exchange(c.exchangeOptions);
  std::vector<int> others;
  if (c.occupied) {
    others.push_back(CallFromTest(exchange, "4711", "WAITING"));
    others.push_back(CallFromTest(exchange, "4711", "CONNECT"));
  }
  Game game;
  game.Put("KESTRANE.SET", HayesSettings("Visitor"));
  const GameRun run = game.Run(std::string("wait 500\ntap F6\nwait 1500\ntype ") + c.typed +
                                   "\ntap Enter\nwait 5000\ndump-text term.txt\n"
                                   "tap Esc\nwait 300\ntap Esc\n",
                               {"--clock=real", "--com1=modem,exchange=" + ExchangeAt(exchange)});
  for (const int fd : others) ::close(fd);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::vector<std::string> rows = Terminal(run.File("term.txt"));
  EXPECT_TRUE(Shows(rows, c.typed)) << run.File("term.txt");
  EXPECT_TRUE(Shows(rows, c.result)) << run.File("term.txt");
  EXPECT_FALSE(Shows(rows, c.result == std::string("BUSY") ? "NO CARRIER" : "BUSY"))
      << run.File("term.txt");
  EXPECT_TRUE(Labelled(rows, "Offline")) << run.File("term.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeUnanswered,
    testing::Values(
        UnansweredCase{"Busy", {}, true, "ATDT 4711", "BUSY"},
        // The exchange gives up on the wait first, or the modem
        // after its S7 seconds.
        UnansweredCase{
            "TheExchangeTimesOut", {"--wait-timeout=2"}, false, "ATDT 4711", "NO CARRIER"},
        UnansweredCase{"TheModemTimesOut", {}, false, "ATS7=2DT 4711", "NO CARRIER"}),
    [](const testing::TestParamInfo<UnansweredCase>& c) { return std::string(c.param.name); });

// Terminals on exchange lines to one number. The first waits (its carrier
// off); the second joins it, and what it types arrives. The second goes: the
// first's line is hung up and calls the number again, where a third joins it.
TEST(ExchangeTerminal, AfterAHangUpTheNumberIsCalledAgain) {
  test::ExchangeServer exchange;
  const std::string line = "--com1=exchange:" + ExchangeAt(exchange) + "/4711";
  Game waiter;
  RunningGame waiting = waiter.Start(
      "wait 500\ntap F6\nwait 1500\ndump-text alone.txt\nwait 20000\ndump-text end.txt\n"
      "tap Esc\nwait 300\ntap Esc\n",
      {"--clock=real", line});
  ASSERT_TRUE(WaitForFile(waiter, "alone.txt"));
  for (const char* typed : {"hello", "again"}) {
    Game partner;
    const GameRun gone = partner.Run(std::string("wait 500\ntap F6\nwait 1000\ntype ") + typed +
                                         "\nwait 1000\ntap Esc\nwait 300\ntap Esc\n",
                                     {"--clock=real", line});
    EXPECT_EQ(gone.exitCode, 0) << gone.stderrText;
  }
  const GameRun run = waiting.Wait(40);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;

  EXPECT_TRUE(Labelled(Terminal(run.File("alone.txt")), "Offline")) << run.File("alone.txt");
  // Both partners' words, in one terminal row, as nothing else came between.
  const std::vector<std::string> end = Terminal(run.File("end.txt"));
  EXPECT_TRUE(Shows(end, "helloagain")) << run.File("end.txt");
}

}  // namespace
}  // namespace kestrane::e2e
