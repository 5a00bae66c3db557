// The terminal in the whole program, on the emulated Hayes modem: commands
// typed to the modem, and the server answering a caller on loopback TCP.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "support/files.h"
#include "support/net.h"

namespace kestrane::e2e {
namespace {

// What the game sends up to the end of `tail` (or until it hangs up).
std::string ReadUntil(int fd, const std::string& tail) {
  std::string text;
  while (!text.ends_with(tail)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) break;
    char byte = 0;
    if (::read(fd, &byte, 1) != 1) break;
    text += byte;
  }
  return text;
}

// Everything the game sends until it hangs up.
std::string ReadToEnd(int fd) {
  std::string text;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) break;
    char chunk[512];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

// The terminal's window row `row`: the cells inside the box, columns 6..73.
std::string WindowRow(const std::vector<std::string>& lines, std::size_t row) {
  const std::string& line = lines.at(row - 1);
  const std::string frame = "\u2551";  // ║
  const std::size_t left = line.find(frame);
  if (left == std::string::npos) return "";
  const std::size_t right = line.find(frame, left + frame.size());
  std::string inside = line.substr(left + frame.size(), right - left - frame.size());
  return inside.substr(0, inside.find_last_not_of(' ') + 1);
}

TEST(TerminalGame, F6OpensTheTerminalAndTheModemAnswersACommand) {
  Game game;
  const GameRun run = game.Run(
      "wait 500\ntap F6\nwait 500\ntype AT\ntap Enter\nwait 500\ndump-text term.txt\n"
      "tap Esc\nwait 300\ndump-text menu.txt\ntap Esc\n",
      {"--com1=modem"});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  const std::vector<std::string> lines = Lines(run.File("term.txt"));
  ASSERT_EQ(lines.size(), 25u);
  // The modem echoes the command; its carriage return brings the cursor back
  // and the answer follows on the next row.
  EXPECT_EQ(WindowRow(lines, 5), "AT");
  EXPECT_EQ(WindowRow(lines, 6), "OK");
  const std::string& status = lines[20];
  EXPECT_NE(status.find("\u2561COM1\u255E"), std::string::npos) << status;
  EXPECT_NE(status.find("\u2561ESC=Return\u255E"), std::string::npos) << status;
  EXPECT_NE(status.find("\u2561Offline\u255E"), std::string::npos) << status;
  // Not a Hayes set-up: no F1 label.
  EXPECT_EQ(status.find("F1="), std::string::npos) << status;
  // ESC puts the menu back.
  EXPECT_NE(run.File("menu.txt").find("Terminal         (F6)"), std::string::npos);
  EXPECT_EQ(run.File("menu.txt").find("ESC=Return"), std::string::npos);
}

// The server on a Hayes modem: F3 switches auto-answer on, the modem takes
// the caller at the next ring, and the caller is greeted with the codename.
// The carrier rises as the modem's CONNECT line has been read, so the caller
// gets exactly the greeting; then its typing is echoed, a carriage return as
// line feed and carriage return. On quitting, the menu's Ctrl-X reaches the
// caller too.
TEST(TerminalGame, TheServerGreetsACallerOnTheModem) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  Game game;
  // A Hayes modem and a codename of our own.
  game.Put("KESTRANE.SET", test::SettingsFile{.codename = "Kestrel", .hayesModem = 1}.Bytes());
  RunningGame running = game.Start(
      "wait 500\ntap F6\nwait 3000\ntap F3\nwait 60000\ndump-text server.txt\n"
      "tap Esc\nwait 300\ntap Esc\n",
      {"--com1=modem:127.0.0.1:" + std::to_string(port)});
  const int caller = test::Call(port);
  ASSERT_GE(caller, 0);
  const std::string greeting =
      "\n\r\n\r"
      "This is Kestrane v. 1.12 server, Welcome!\n\r"
      "\n\rYou have reached the \"Kestrel\"!\n\r"
      "\n\rAutomatic Chat Mode active.\n\r";
  std::string received = ReadUntil(caller, greeting);
  ASSERT_EQ(::send(caller, "hi\r", 3, MSG_NOSIGNAL), 3);
  received += ReadToEnd(caller);
  ::close(caller);
  const GameRun run = running.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(received, greeting + "hi\n\r" + "\x18");

  const std::vector<std::string> lines = Lines(run.File("server.txt"));
  ASSERT_EQ(lines.size(), 25u);
  std::vector<std::string> window;
  for (std::size_t row = 5; row <= 20; ++row) window.push_back(WindowRow(lines, row));
  const auto at = [&](const std::string& text) {
    for (std::size_t i = 0; i < window.size(); ++i)
      if (window[i] == text) return static_cast<int>(i);
    return -1;
  };
  const int active = at("  Kestrane v. 1.12 server active -- Waiting for caller...");
  const int connected = at("Connected!");
  ASSERT_GE(active, 0) << run.File("server.txt");
  ASSERT_GT(connected, active) << run.File("server.txt");
  // The modem's CONNECT line is shown whole before the greeting.
  EXPECT_EQ(at("CONNECT 9600"), connected - 1);
  EXPECT_EQ(at("This is Kestrane v. 1.12 server, Welcome!"), connected + 2);
  EXPECT_EQ(at("You have reached the \"Kestrel\"!"), connected + 3);
  EXPECT_EQ(at("Automatic Chat Mode active."), connected + 4);
  EXPECT_EQ(at("hi"), connected + 5);
  EXPECT_NE(lines[20].find("\u2561Online\u255E"), std::string::npos) << lines[20];
  EXPECT_NE(lines[20].find("\u2561F1=HangUp\u255E"), std::string::npos) << lines[20];
  EXPECT_NE(lines[20].find("\u2561F2=Play\u255E"), std::string::npos) << lines[20];
}

}  // namespace
}  // namespace kestrane::e2e
