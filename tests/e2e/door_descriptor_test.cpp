// A door on the connection a BBS hands over (fd:N, stdio): the descriptor's
// file status flags belong to the open file that the BBS shares, so the door
// gives them back as it found them when it ends, whichever way it ends.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/run_game.h"

namespace kestrane::e2e {
namespace {

TEST(DoorDescriptor, ItsFlagsAreWhatTheyWereWhenTheDoorEnds) {
  struct Case {
    const char* name;
    std::string script;
    bool sigterm;
  };
  const Case kCases[] = {
      {"Close", "wait 500\nclose\n", false},
      {"Sigterm", "", true},
  };
  for (const bool stdio : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (stdio ? " on stdio" : " on fd:N"));
      int pair[2];
      // The door's end is inherited by the program, as a BBS hands it over;
      // the test's own end is not.
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      ASSERT_EQ(::fcntl(pair[0], F_SETFD, FD_CLOEXEC), 0);
      const int before = ::fcntl(pair[1], F_GETFL);
      ASSERT_EQ(before & O_NONBLOCK, 0);
      Game game;
      // On stdio the door's standard input and output are that one open file.
      if (stdio) game.HandOver(pair[1]);
      const std::string line = stdio ? "stdio" : "fd:" + std::to_string(pair[1]);
      RunningGame running = game.Start(c.script, {"--com1=" + line + ",telnet", "--clock=real"});
      if (c.sigterm) {
        // The door takes its descriptor at start; its telnet offers show it has.
        char offer[3];
        ASSERT_EQ(::read(pair[0], offer, sizeof offer), 3);
        running.Signal(SIGTERM);
      }
      const GameRun run = running.Wait(20);
      EXPECT_EQ(run.exitCode, 0) << run.stderrText;
      EXPECT_EQ(::fcntl(pair[1], F_GETFL), before);
      ::close(pair[0]);
      ::close(pair[1]);
    }
  }
}

}  // namespace
}  // namespace kestrane::e2e
