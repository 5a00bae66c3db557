// The whole program on a live line: the test plays the other computer on a
// loopback TCP connection (or holds the far end of a pseudo-terminal) and
// checks the bytes the game sends, how it ends and what it leaves behind.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/run_game.h"
#include "support/files.h"
#include "support/net.h"

namespace kestrane::e2e {
namespace {

constexpr char kCtrlX = '\x18';
constexpr char kXoff = '\x13';
const std::string kTerminalByte = "\xEC";
const std::string kPlayByte = "\xEE";
const std::string kDoorStartTexts =
    "\n\rKestranC v. 1.12 started. Select \"Play Kestrane\" on your end!\n\r"
    "(Or enter Ctrl-X to quit back to the BBS)\n\r";
const std::string kDoorQuitText = "\n\rKestranC quitting, wait...\n\r";
const std::string kCarrierMessage = "Carrier signal lost during Kestrane!";

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum WarMode : char { kSingle = 0, kDuel = 1 };

std::string SettingsFile(WarMode war, bool door, std::uint16_t baud = 0) {
  return test::SettingsFile{.warMode = static_cast<std::uint8_t>(war),
                            .baud = baud,
                            .bbsDoor = static_cast<std::uint8_t>(door ? 1 : 0)}
      .Bytes();
}

// The other computer: listens on an ephemeral loopback port that the game
// dials with --com1=tcp:..., takes its one call and stops listening, so a
// game whose peer hung up finds nobody when it calls again.
class Peer {
 public:
  Peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), length), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~Peer() {
    flooder_.request_stop();
    if (flooder_.joinable()) flooder_.join();
    if (listener_ >= 0) ::close(listener_);
    if (fd_ >= 0) ::close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  std::string ComOption() const { return "--com1=tcp:127.0.0.1:" + std::to_string(port_); }

  // Plays the caller on a connection handed to a door (one end of a socket
  // pair), instead of waiting for the game's call.
  void Adopt(int fd) {
    ::close(listener_);
    listener_ = -1;
    fd_ = fd;
  }

  // Calls a game that listens on `port`, instead of waiting for its call.
  bool Call(int port) {
    ::close(listener_);
    listener_ = -1;
    fd_ = test::Call(port);
    return fd_ >= 0;
  }

  bool Accept() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kTimeoutMs) == 1) fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener_);
    listener_ = -1;
    return fd_ >= 0;
  }

  // False when the game has gone.
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Reads until the bytes received so far end with `tail`; false when the
  // game hangs up or nothing more comes in time.
  bool ReadUntil(const std::string& tail) {
    while (!received_.ends_with(tail)) {
      if (!ReadSome(kTimeoutMs)) return false;
    }
    return true;
  }

  // Reads until the game hangs up (it does so as it ends).
  void ReadToEnd() {
    while (ReadSome(kTimeoutMs)) {
    }
  }

  // Waits up to `ms` for bytes; false when the game has hung up or none came.
  bool ReadSome(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    char chunk[1024];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    received_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // Hangs up on the game (its side reads end of stream) but keeps reading.
  void HangUp() { ::shutdown(fd_, SHUT_WR); }

  // From now on a thread of its own sends `pattern` over and over, as fast
  // as the connection takes it, until the game hangs up; when `reading`, it
  // takes and drops what the game sends. The other reads are then unused.
  void Flood(const std::string& pattern, bool reading) {
    std::string chunk;
    while (chunk.size() < 65536) chunk += pattern;
    flooder_ = std::jthread([this, chunk, reading](const std::stop_token& stop) {
      char drop[4096];
      const auto events = static_cast<short>(POLLOUT | (reading ? POLLIN : 0));
      while (!stop.stop_requested()) {
        pollfd p{fd_, events, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        if ((p.revents & POLLIN) && ::read(fd_, drop, sizeof drop) <= 0) return;
        if (p.revents & (POLLERR | POLLHUP)) return;
        if ((p.revents & POLLOUT) &&
            ::send(fd_, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN) {
          return;
        }
      }
    });
  }

  const std::string& received() const { return received_; }
  bool ended() const { return ended_; }

 private:
  static constexpr int kTimeoutMs = 30000;
  int listener_ = -1;
  int fd_ = -1;
  int port_ = 0;
  std::string received_;
  bool ended_ = false;
  std::jthread flooder_;
};

std::string ListenOption(int port, const std::string& option = "") {
  return "--com1=listen:127.0.0.1:" + std::to_string(port) + option;
}

// ---------------------------------------------------------------- not a door

struct MenuCase {
  const char* name;
  WarMode war;
  std::string sent;      // by the peer as soon as the game calls
  std::string answered;  // everything the game sends until it ends
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuLine : public ::testing::TestWithParam<MenuCase> {};

// The script leaves the peer's bytes plenty of time to arrive before ESC (on
// the real clock: a live peer keeps real time, however loaded the machine); a
// terminal that the peer's request opened is left with a first ESC.
TEST_P(MenuLine, AnswersThenEscSendsCtrlXAndEndsWithZero) {
  const MenuCase& c = GetParam();
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(c.war, false));
  RunningGame running =
      game.Start("wait 2000\ntap Esc\nwait 300\ntap Esc\n", {peer.ComOption(), "--clock=real"});
  ASSERT_TRUE(peer.Accept());
  // Bytes may arrive before the game opens its port, and opening it discards
  // the byte waiting in the UART: a harmless one goes first.
  ASSERT_TRUE(peer.Send("A" + c.sent));
  peer.ReadToEnd();
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_TRUE(peer.ended());
  EXPECT_EQ(peer.received(), c.answered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuLine,
    ::testing::Values(MenuCase{"SingleQuiet", kSingle, "", {kCtrlX}},
                      // A duel partner that opened its terminal: this menu opens its own,
                      // which sends 0xEC as F6 does.
                      MenuCase{"DuelTerminalRequest", kDuel, kTerminalByte, kTerminalByte + kCtrlX},
                      // Single never reads the line in the menu.
                      MenuCase{"SingleTerminalRequestUnread", kSingle, kTerminalByte, {kCtrlX}},
                      // A received "<" is the F2 code and stops the line polling.
                      MenuCase{"DuelLessThanStopsReading", kDuel, "<" + kTerminalByte, {kCtrlX}}),
    [](const auto& param) { return std::string(param.param.name); });

// A received 0xEE runs Play, which calls with 0xEE until the peer answers and
// then sends its parameters; an ESC byte from the peer ends the meeting
// without a battle, and all that the visit leaves in the menu is the redraw,
// which re-arms the idle time-out.
// Started at 12:00:59, an untouched menu sleeps at 12:02:00; the visits take
// more than a second of the game's time (30 ms after each parameter byte), so
// the later ones, served after 12:01:00, keep it awake past that.
TEST(PlayRequest, EveryReceived0xEERunsPlayAndRedrawsTheMenu) {
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kDuel, false));
  RunningGame running =
      game.Start("wait 62000\ndump-text awake.txt\ntap Esc\n", {peer.ComOption()}, "12:00:59");
  ASSERT_TRUE(peer.Accept());
  // The game calls with 0xEE until the peer answers; how many calls go out
  // first depends on how fast the peer is.
  const std::string parameters = "1.12Anonymous\xC5";
  for (int visit = 0; visit < 5; ++visit) {
    // Asked until the game calls back (it sends nothing from its menu): it
    // may not be listening yet. Then answered, in case it has not seen a
    // call yet.
    const std::size_t before = peer.received().size();
    while (peer.received().size() == before) {
      ASSERT_TRUE(peer.Send(kPlayByte)) << visit;
      peer.ReadSome(20);
      ASSERT_FALSE(peer.ended()) << visit;
    }
    ASSERT_TRUE(peer.Send(kPlayByte));
    ASSERT_TRUE(peer.ReadUntil(parameters)) << visit;
    ASSERT_TRUE(peer.Send("\x1B"));
  }
  peer.ReadToEnd();
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_TRUE(run.Has("awake.txt"));
  EXPECT_EQ(run.stderrText.find("sleep time"), std::string::npos) << run.stderrText;
  // No battle and no terminal on the way: the last visit's parameters, then
  // the quit.
  EXPECT_TRUE(peer.received().ends_with(parameters + kCtrlX)) << peer.received();
  EXPECT_EQ(peer.received().find('\x80'), std::string::npos);
  EXPECT_EQ(peer.received().find(kTerminalByte), std::string::npos);
}

// A caller rings the game's modem, which does not answer (auto-answer is
// off), sends the duel's call byte and hangs up: the byte went with the call,
// so the Duel menu stays where it was.
TEST(PlayRequest, AnUnansweredModemCallerLeavesTheMenuAlone) {
  const test::ReservedPort reserved;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kDuel, false));
  RunningGame running =
      game.Start("wait 500\ndump-text before.txt\nwait 3000\ndump-text after.txt\ntap Esc\n",
                 {"--com1=modem:127.0.0.1:" + reserved.str(), "--clock=real"});
  Peer caller;
  ASSERT_TRUE(caller.Call(reserved.port()));
  ASSERT_TRUE(caller.Send(kPlayByte));
  std::this_thread::sleep_for(milliseconds(500));
  caller.HangUp();
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  ASSERT_TRUE(run.Has("before.txt"));
  EXPECT_EQ(run.File("after.txt"), run.File("before.txt"));
}

// ---------------------------------------------------------------- a flood

// A peer that sends without pause, reading what the game sends or never
// reading, while the game sits in a menu or fights it in a duel: the bytes
// come in no faster than the line's speed, so the program still answers, and
// a script's close or SIGTERM ends it in order, its score file written.
enum class FloodedIn { SingleMenu, DuelMenu, DuelBattle };
enum class QuitBy { ScriptClose, Sigterm };
using FloodCase = std::tuple<FloodedIn, bool, QuitBy>;

class Flood : public ::testing::TestWithParam<FloodCase> {};

// From the quit to the end of the program: tens of milliseconds from a menu,
// half a second from a battle (the held ESC reaches the menu by its key
// repeat), with room for a loaded machine; a program held by the flood
// would not end at all.
constexpr milliseconds kQuitBound{2000};

TEST_P(Flood, CloseAndSigtermStillEndTheProgramInOrder) {
  const auto [where, reading, quitBy] = GetParam();
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(where == FloodedIn::SingleMenu ? kSingle : kDuel, false));
  // The battle needs the meeting first.
  const milliseconds closeAt{where == FloodedIn::DuelBattle ? 6000 : 2000};
  const std::string script =
      quitBy == QuitBy::ScriptClose ? "wait " + std::to_string(closeAt.count()) + "\nclose\n" : "";
  const Clock::time_point started = Clock::now();
  RunningGame running = game.Start(script, {peer.ComOption(), "--clock=real"});
  ASSERT_TRUE(peer.Accept());
  if (where == FloodedIn::DuelBattle) {
    const std::string parameters = "1.12Anonymous\xC5";
    while (peer.received().empty()) {
      ASSERT_TRUE(peer.Send(kPlayByte));
      peer.ReadSome(20);
      ASSERT_FALSE(peer.ended());
    }
    ASSERT_TRUE(peer.Send(kPlayByte));
    ASSERT_TRUE(peer.ReadUntil(parameters)) << peer.received();
    ASSERT_TRUE(peer.Send("1.12Flood\xC4"));
    ASSERT_TRUE(peer.ReadUntil(parameters + "\x80")) << "the battle's start byte";
  }
  // In the battle the opponent's control bytes, in a menu plain text.
  peer.Flood(where == FloodedIn::DuelBattle ? "\x80" : "A", reading);
  Clock::time_point quit = started + closeAt;
  if (quitBy == QuitBy::Sigterm) {
    std::this_thread::sleep_for(milliseconds(1000));
    quit = Clock::now();
    running.Signal(SIGTERM);
  } else {
    ASSERT_LT(Clock::now() + milliseconds(500), quit) << "the flood began too late to be tried";
  }
  const GameRun run = running.Wait(20);
  const auto quitToEnd = std::chrono::duration_cast<milliseconds>(Clock::now() - quit);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_LT(quitToEnd, kQuitBound) << quitToEnd.count() << " ms";
  const std::string scores = run.File("KESTRANE.SCO");
  EXPECT_EQ(scores.size(), 462u);
  if (where == FloodedIn::DuelBattle) {
    EXPECT_NE(scores.find("Flood"), std::string::npos) << "the battle is booked";
  }
}

std::string FloodCaseName(const ::testing::TestParamInfo<FloodCase>& param) {
  const auto [where, reading, quitBy] = param.param;
  const char* const places[] = {"SingleMenu", "DuelMenu", "DuelBattle"};
  return std::string(places[static_cast<int>(where)]) + (reading ? "Reading" : "NeverReading") +
         (quitBy == QuitBy::ScriptClose ? "Close" : "Sigterm");
}

INSTANTIATE_TEST_SUITE_P(
    Peers, Flood,
    ::testing::Combine(::testing::Values(FloodedIn::SingleMenu, FloodedIn::DuelMenu,
                                         FloodedIn::DuelBattle),
                       ::testing::Bool(), ::testing::Values(QuitBy::ScriptClose, QuitBy::Sigterm)),
    FloodCaseName);

// A telnet peer that sends nothing but commands: no data byte reaches the
// receive queue, yet the line reads no faster than a line's speed, so the
// menu still answers a key, close or SIGTERM end the program in order, and
// the program does not spin on the commands (an idle menu costs a few
// hundredths of its time; a line that read the flood through would cost all
// of it).
enum class TelnetLine { Listen, Stdio };
enum class Commands { Nop, EndlessSubnegotiation };
using TelnetFloodCase = std::tuple<TelnetLine, Commands, QuitBy>;

class TelnetFlood : public ::testing::TestWithParam<TelnetFloodCase> {};

// A quit from a menu takes tens of milliseconds.
constexpr milliseconds kMenuQuitBound{1000};

TEST_P(TelnetFlood, TheMenuAnswersAndTheProgramEndsInOrder) {
  const auto [kind, commands, quitBy] = GetParam();
  const milliseconds closeAt{3000};
  std::string script = "wait 1500\ntap F4\nwait 300\ndump-text war.txt\n";
  if (quitBy == QuitBy::ScriptClose) script += "wait 1200\nclose\n";
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kSingle, false));
  const test::ReservedPort reserved;
  int pair[2] = {-1, -1};
  std::vector<std::string> args = {"--clock=real"};
  if (kind == TelnetLine::Listen) {
    args.push_back(ListenOption(reserved.port(), ",telnet"));
  } else {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    game.HandOver(pair[1]);
    args.push_back("--com1=stdio,telnet");
  }
  const Clock::time_point started = Clock::now();
  RunningGame running = game.Start(script, args);
  if (kind == TelnetLine::Listen) {
    ASSERT_TRUE(peer.Call(reserved.port()));
  } else {
    ::close(pair[1]);
    peer.Adopt(pair[0]);
  }
  peer.Flood(commands == Commands::Nop ? "\xFF\xF1" : "\xFF\xFA\x18" + std::string(4093, 'x'),
             false);
  Clock::time_point quit = started + closeAt;
  if (quitBy == QuitBy::Sigterm) {
    std::this_thread::sleep_for(closeAt);
    quit = Clock::now();
    running.Signal(SIGTERM);
  }
  const GameRun run = running.Wait(20);
  const auto quitToEnd = std::chrono::duration_cast<milliseconds>(Clock::now() - quit);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_LT(quitToEnd, kMenuQuitBound) << quitToEnd.count() << " ms";
  EXPECT_NE(run.File("war.txt").find("Codename : Anonymous"), std::string::npos)
      << run.File("war.txt");
  EXPECT_EQ(run.File("KESTRANE.SCO").size(), 462u);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_LT(run.cpuSeconds, seconds / 3) << run.cpuSeconds << " s of CPU in " << seconds << " s";
}

std::string TelnetFloodCaseName(const ::testing::TestParamInfo<TelnetFloodCase>& param) {
  const auto [kind, commands, quitBy] = param.param;
  return std::string(kind == TelnetLine::Listen ? "Listen" : "Stdio") +
         (commands == Commands::Nop ? "Nop" : "EndlessSubnegotiation") +
         (quitBy == QuitBy::ScriptClose ? "Close" : "Sigterm");
}

INSTANTIATE_TEST_SUITE_P(
    Peers, TelnetFlood,
    ::testing::Combine(::testing::Values(TelnetLine::Listen, TelnetLine::Stdio),
                       ::testing::Values(Commands::Nop, Commands::EndlessSubnegotiation),
                       ::testing::Values(QuitBy::ScriptClose, QuitBy::Sigterm)),
    TelnetFloodCaseName);

// ---------------------------------------------------------------- a door

TEST(DoorLine, TellsTheCallerAtStartAndQuitsOnCtrlX) {
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kDuel, true));
  RunningGame running = game.Start("", {peer.ComOption()});
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.ReadUntil(kDoorStartTexts)) << peer.received();
  ASSERT_TRUE(peer.Send({kCtrlX}));
  peer.ReadToEnd();
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(peer.received(), kDoorStartTexts + kDoorQuitText);
}

// The door's local quit sends 0xEC and asks; "N" keeps it and opens the
// terminal (another 0xEC), "Y" lets it go with the quit text.
TEST(DoorLine, LocalQuitSendsTheTerminalByteAndAsks) {
  struct Case {
    std::string keys;
    std::string sent;
  };
  const Case cases[] = {
      {"tap Esc\nwait 300\ntype y\n", kTerminalByte},
      // "N" opens the terminal, which ESC leaves; the second ESC asks again.
      {"tap F8\nwait 300\ntype N\nwait 300\ntap Esc\nwait 300\ntap Esc\nwait 300\ntype Y\n",
       kTerminalByte + kTerminalByte + kTerminalByte},
  };
  for (const Case& c : cases) {
    Peer peer;
    Game game;
    game.Put("KESTRANE.SET", SettingsFile(kSingle, true));
    RunningGame running = game.Start("wait 300\n" + c.keys, {peer.ComOption()});
    ASSERT_TRUE(peer.Accept());
    peer.ReadToEnd();
    const GameRun run = running.Wait();
    EXPECT_EQ(run.exitCode, 0) << c.keys << run.stderrText;
    EXPECT_EQ(peer.received(), kDoorStartTexts + c.sent + kDoorQuitText) << c.keys;
  }
}

// A door's start texts show that its port is open. Its Single menu leaves the
// ring unread: the 490th byte leaves 10 free places and sends XOFF, and so
// does every byte after it.
TEST(DoorLine, ASingleMenuFillsTheRingAndSendsXoff) {
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kSingle, true));
  RunningGame running = game.Start("wait 10000\ntap Esc\nwait 300\ntype y\n", {peer.ComOption()});
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.ReadUntil(kDoorStartTexts)) << peer.received();
  ASSERT_TRUE(peer.Send(std::string(495, 'A')));
  peer.ReadToEnd();
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(peer.received(),
            kDoorStartTexts + std::string(6, kXoff) + kTerminalByte + kDoorQuitText);
}

// The carrier is looked at after each menu action: the key after the hang-up
// ends the door, with the message in place of the quit text.
TEST(DoorLine, HangUpEndsWithTheCarrierMessageAndOne) {
  Peer peer;
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kSingle, true));
  RunningGame running = game.Start(
      "at-exit dump-text end.txt\n"
      "at-exit dump-attr end.attr\n"
      "wait 10000\n"
      "tap Down\n",
      {peer.ComOption()});
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.ReadUntil(kDoorStartTexts)) << peer.received();
  peer.HangUp();
  peer.ReadToEnd();
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 1) << run.stderrText;
  EXPECT_EQ(peer.received(), kDoorStartTexts);
  EXPECT_NE(run.stderrText.find(kCarrierMessage), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("sleep time"), std::string::npos) << run.stderrText;
  // The start-up cursor was on the first row: the message goes there.
  const std::vector<std::string> text = Lines(run.File("end.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0], kCarrierMessage + std::string(80 - kCarrierMessage.size(), ' '));
  const std::vector<std::string> attr = Lines(run.File("end.attr"));
  ASSERT_EQ(attr.size(), 25u);
  std::string blinking;
  for (std::size_t i = 0; i < kCarrierMessage.size(); ++i) blinking += "cf ";
  EXPECT_EQ(attr[0].substr(0, blinking.size()), blinking);
}

// ---------------------------------------------------------------- a listening door

std::string WaitMessage(int port) {
  return "kestrane: COM1 waits for a caller on 127.0.0.1:" + std::to_string(port) + "\n";
}

// A door on a listening line, started before anyone calls: it says that it
// waits, and its start-up takes the caller's carrier, as on a line connected
// from the start. The caller gets the start texts; its Ctrl-X ends the door
// in order, its hang-up is the carrier change that the next menu key sees.
TEST(ListeningDoor, WaitsForItsCallerAndTakesTheCallersCarrier) {
  struct Case {
    const char* name;
    bool hangUp;
    int exitCode;
    std::string afterStart;  // what the caller receives after the start texts
  };
  const Case cases[] = {
      {"CtrlX", false, 0, kDoorQuitText},
      {"HangUp", true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ReservedPort reserved;
    const int port = reserved.port();
    Game game;
    game.Put("KESTRANE.SET", SettingsFile(kDuel, true));
    RunningGame running = game.Start("wait 10000\ntap Down\n", {ListenOption(port)});
    ASSERT_TRUE(running.WaitForStderr(WaitMessage(port)));
    Peer caller;
    ASSERT_TRUE(caller.Call(port));
    ASSERT_TRUE(caller.ReadUntil(kDoorStartTexts)) << caller.received();
    if (c.hangUp) {
      caller.HangUp();
    } else {
      ASSERT_TRUE(caller.Send({kCtrlX}));
    }
    caller.ReadToEnd();
    const GameRun run = running.Wait();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
    EXPECT_EQ(caller.received(), kDoorStartTexts + c.afterStart);
    EXPECT_EQ(run.stderrText.find(kCarrierMessage) != std::string::npos, c.hangUp)
        << run.stderrText;
  }
}

// Nobody calls: a signal ends the waiting door in order, with the score file
// written whole.
TEST(ListeningDoor, ASignalEndsTheWaitInOrder) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const test::ReservedPort reserved;
    const int port = reserved.port();
    Game game;
    game.Put("KESTRANE.SET", SettingsFile(kDuel, true));
    RunningGame running = game.Start("", {ListenOption(port)});
    ASSERT_TRUE(running.WaitForStderr(WaitMessage(port)));
    running.Signal(signal);
    const GameRun run = running.Wait(30);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, WaitMessage(port));
    EXPECT_EQ(run.File("KESTRANE.SCO").size(), 462u);
  }
}

// One attempt to call `port`: refused, or taken and then ended by the game
// without a byte of its own (the door's one caller has been and gone).
std::string SecondCaller(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = test::Loopback(port);
  std::string received;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
    char chunk[256];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) {
        received += "(still connected)";
        break;
      }
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return received;
}

// A listening door serves one caller: the caller's hang-up in any screen
// ends the door in order at once, with exit code 1 and the carrier message,
// as a BBS's SIGHUP would; a battle under way is booked as the door's loss.
// A second caller right after the hang-up is refused, never taken into that
// game. In the battle the caller is another copy of the game, which dies.
TEST(ListeningDoor, TheCallersHangUpInAnyScreenEndsTheDoorAtOnce) {
  using SteadyClock = std::chrono::steady_clock;
  struct Case {
    const char* name;
    std::string door;    // the door's script
    std::string answer;  // what the caller sends once the door has sent `until`
    std::string until;
    bool battle = false;
  };
  const Case cases[] = {
      {"Menu", "", "", kDoorStartTexts},
      {"Terminal", "wait 500\ntap F6\n", "", kTerminalByte},
      {"PlayWait", "wait 500\ntap F2\n", "", kPlayByte},
      // The caller's 0xEE is answered, then the door sends its parameters and
      // waits for the caller's.
      {"ParameterExchange", "wait 500\ntap F2\n", kPlayByte, "1.12"},
      {"Battle", "wait 1000\ntap F2\n", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ReservedPort reserved;
    const int port = reserved.port();
    Game door;
    door.Put("KESTRANE.SET", SettingsFile(kDuel, true));
    RunningGame running = door.Start(c.door, {"--clock=real", ListenOption(port, ",telnet")});
    ASSERT_TRUE(running.WaitForStderr(WaitMessage(port)));
    SteadyClock::time_point hungUp;
    if (c.battle) {
      Game player;
      player.Put("KESTRANE.SET", SettingsFile(kDuel, false));
      RunningGame playing = player.Start(
          "wait 1000\ntap F2\nwait 3000\ndump-text battle.txt\nwait 100000000\n",
          {"--clock=real", "--com1=tcp:127.0.0.1:" + std::to_string(port) + ",telnet"});
      for (int waited = 0; !std::filesystem::exists(player.dir() / "battle.txt"); waited += 10) {
        ASSERT_LT(waited, 30000) << "the battle never started";
        ::usleep(10000);
      }
      hungUp = SteadyClock::now();
      playing.Signal(SIGKILL);
      playing.Wait();
    } else {
      Peer caller;
      ASSERT_TRUE(caller.Call(port));
      if (!c.answer.empty()) {
        ASSERT_TRUE(caller.ReadUntil(kPlayByte)) << caller.received();
        ASSERT_TRUE(caller.Send(c.answer));
      }
      ASSERT_TRUE(caller.ReadUntil(c.until)) << caller.received();
      hungUp = SteadyClock::now();
      caller.HangUp();
      caller.ReadToEnd();
    }
    EXPECT_EQ(SecondCaller(port), "");
    const GameRun run = running.Wait(20);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - hungUp);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_LT(took.count(), 2000);
    EXPECT_NE(run.stderrText.find(kCarrierMessage), std::string::npos) << run.stderrText;
    const std::string scores = run.File("KESTRANE.SCO");
    ASSERT_EQ(scores.size(), test::kScoreFileBytes);
    int deaths = 0;
    for (int row = 1; row <= 14; ++row) deaths += test::ReadScoreRow(scores, row).deaths;
    EXPECT_EQ(deaths, c.battle ? 1 : 0);
  }
}

// A telnet client on a pseudo-terminal, as a user at a terminal runs it:
// what it shows, and the keys typed into it. `client` is the command that
// takes the host and port after it: Debian's telnet, or busybox's, which
// refuses binary mode.
class TelnetClient {
 public:
  explicit TelnetClient(int port, std::vector<std::string> client = {"telnet"}) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    const std::string terminal = ::ptsname(master_);
    const std::string portText = std::to_string(port);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();  // the pseudo-terminal becomes the controlling terminal
      const int fd = ::open(terminal.c_str(), O_RDWR);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      client.insert(client.end(), {"127.0.0.1", portText});
      std::vector<char*> argv;
      for (std::string& arg : client) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~TelnetClient() {
    ::close(master_);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  void Type(const std::string& keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads until the screen shows `text` after `from`; false when the client
  // ends or nothing more comes in time.
  bool ReadUntil(const std::string& text, std::size_t from = 0) {
    while (screen_.find(text, from) == std::string::npos) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 30000) != 1) return false;
      char chunk[1024];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) return false;
      screen_.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }
  const std::string& screen() const { return screen_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A telnet client calling a door on a telnet line: the door offers to echo,
// so the client sends each key as it is typed and shows only the door's echo.
// The start texts appear once; in the terminal, which the door's player opens
// (its 0xEC reaches the caller), the typed characters come back once; Ctrl-X
// ends the door at once, without a line end.
TEST(ListeningDoor, ATelnetClientTypesACharacterAtATime) {
  if (std::system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "no telnet";
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kDuel, true));
  RunningGame running = game.Start("wait 500\ntap F6\n", {ListenOption(port, ",telnet")});
  ASSERT_TRUE(running.WaitForStderr(WaitMessage(port)));
  TelnetClient telnet(port);
  const std::string started = "KestranC v. 1.12 started.";
  ASSERT_TRUE(telnet.ReadUntil(started)) << telnet.screen();
  ASSERT_TRUE(telnet.ReadUntil(kTerminalByte)) << telnet.screen();
  const std::size_t opened = telnet.screen().find(kTerminalByte);
  telnet.Type("hello");
  ASSERT_TRUE(telnet.ReadUntil("hello", opened)) << telnet.screen();
  telnet.Type({kCtrlX});
  EXPECT_TRUE(telnet.ReadUntil("KestranC quitting, wait...", opened)) << telnet.screen();
  const GameRun run = running.Wait(30);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(Count(telnet.screen(), started), 1u) << telnet.screen();
  EXPECT_EQ(Count(telnet.screen(), "hello"), 1u) << telnet.screen();
  EXPECT_EQ(telnet.screen().find("^X"), std::string::npos) << telnet.screen();
}

// Busybox's telnet refuses binary mode and sends Enter as CR LF, telnet's end
// of line: the door takes each as one Enter, so its terminal echoes one line
// end per line, never an empty row between them.
TEST(ListeningDoor, ATelnetClientWithoutBinaryModeGetsOneLinePerEnter) {
  if (std::system("command -v busybox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no busybox";
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kDuel, true));
  RunningGame running = game.Start("wait 500\ntap F6\n", {ListenOption(port, ",telnet")});
  ASSERT_TRUE(running.WaitForStderr(WaitMessage(port)));
  TelnetClient telnet(port, {"busybox", "telnet"});
  ASSERT_TRUE(telnet.ReadUntil(kTerminalByte)) << telnet.screen();
  const std::size_t opened = telnet.screen().find(kTerminalByte);
  telnet.Type("one\r");
  ASSERT_TRUE(telnet.ReadUntil("one\n\r", opened)) << telnet.screen();
  telnet.Type("two\r");
  ASSERT_TRUE(telnet.ReadUntil("two\n\r", opened)) << telnet.screen();
  telnet.Type({kCtrlX});
  EXPECT_TRUE(telnet.ReadUntil("KestranC quitting, wait...", opened)) << telnet.screen();
  EXPECT_EQ(running.Wait(30).exitCode, 0);
  // The echo up to the quitting text, which starts a line of its own.
  const std::string echoed = telnet.screen().substr(opened);
  EXPECT_EQ(echoed.substr(0, echoed.find("two\n\r") + 5), kTerminalByte + "one\n\rtwo\n\r");
}

// ---------------------------------------------------------------- Line Settings

// A pseudo-terminal stands in for a serial device: the game sets its speed
// from the UART's divisor, so the speed it is left at shows what was
// programmed.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    path_ = ::ptsname(master_);
  }
  ~PseudoTerminal() { Close(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // The far end goes: the device's reads fail from now on.
  void Close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  termios Settings() const {
    termios t{};
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    return t;
  }

 private:
  int master_ = -1;
  std::string path_;
};

TEST(LineSettingsOnADevice, ChoosingASpeedProgramsTheDivisorAtOnce) {
  struct Case {
    std::string keys;   // in the Line Settings dialog
    speed_t speed;      // the device's speed as the game leaves it
    char savedBaud[2];  // Baud in the saved settings
  };
  // Right to the Baud column, then down from "Check" to 9600.
  std::string to9600 = "tap Right\n";
  for (int i = 0; i < 6; ++i) to9600 += "tap Down\n";
  to9600 += "tap Enter\n";
  const Case cases[] = {
      {"", B2400, {'\x60', '\x09'}},      // as start-up set it
      {to9600, B9600, {'\x80', '\x25'}},  // divisor 12
  };
  for (const Case& c : cases) {
    PseudoTerminal pty;
    Game game;
    game.Put("KESTRANE.SET", SettingsFile(kSingle, false, 2400));
    const GameRun run = game.Run("wait 300\ntap F3\nwait 100\n" + c.keys +
                                     "wait 100\ntap Esc\nwait 100\ntap F5\nwait 100\ntap Esc\n",
                                 {"--com1=tty:" + pty.path()});
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    const termios t = pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.keys;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    const std::string saved = run.File("KESTRANE.SET");
    ASSERT_EQ(saved.size(), 36u);
    EXPECT_EQ(saved.substr(31, 2), std::string(c.savedBaud, 2));
  }
}

// The far end of the game's device closes (an adapter unplugged): a hang-up,
// not a device to read without pause, so the idle menu stays idle. A device
// that comes back under the same name is opened again: a 0xEE sent on it
// runs Play, which calls back.
TEST(LineOnADevice, AClosedFarEndCostsNothingAndADeviceThatComesBackIsFound) {
  Game game;
  game.Put("KESTRANE.SET", SettingsFile(kDuel, false));
  const std::filesystem::path link = game.dir() / "serial";
  auto first = std::make_unique<PseudoTerminal>();
  std::filesystem::create_symlink(first->path(), link);
  const Clock::time_point started = Clock::now();
  RunningGame running =
      game.Start("wait 6000\ntap Esc\n", {"--com1=tty:" + link.string(), "--clock=real"});
  std::this_thread::sleep_for(milliseconds(500));
  first->Close();
  std::this_thread::sleep_for(milliseconds(3000));
  PseudoTerminal second;
  // Raw before the game opens it, or the device's own echo would answer.
  termios raw{};
  ASSERT_EQ(::tcgetattr(second.master(), &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(second.master(), TCSANOW, &raw), 0);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(second.path(), link);
  // Asked until the game calls back: it looks for the device once a second.
  std::string received;
  const Clock::time_point asked = Clock::now();
  while (received.find(kPlayByte) == std::string::npos &&
         Clock::now() - asked < std::chrono::seconds(2)) {
    ASSERT_EQ(::write(second.master(), kPlayByte.data(), 1), 1);
    pollfd p{second.master(), POLLIN, 0};
    char chunk[256];
    if (::poll(&p, 1, 100) == 1) {
      const ssize_t n = ::read(second.master(), chunk, sizeof chunk);
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  }
  EXPECT_NE(received.find(kPlayByte), std::string::npos) << "the device is used again";
  ASSERT_EQ(::write(second.master(), "\x1B", 1), 1);
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_LT(run.cpuSeconds, seconds / 3) << run.cpuSeconds << " s of CPU in " << seconds << " s";
}

}  // namespace
}  // namespace kestrane::e2e
