// The exchange's command line: what it refuses before it listens.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/exchange.h"

namespace kestrane::test {
namespace {

// The arguments go to the shell unquoted, so "--tcp=5000 --rate=0" reaches the exchange as two
// arguments. Its output is thrown away.
int ExitStatus(const std::string& args) {
  const int status =
      std::system((std::string(KESTRANE_EXCHANGE_EXE) + " " + args + " >/dev/null 2>&1").c_str());
  // std::system gives a wait status, not an exit code. -1 stands for an end without a code and
  // equals no status expected here, so it fails the test.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BadCommandLine : public testing::TestWithParam<const char*> {};

TEST_P(BadCommandLine, IsRefusedWithStatusTwo) { EXPECT_EQ(ExitStatus(GetParam()), 2); }

INSTANTIATE_TEST_SUITE_P(Arguments, BadCommandLine,
                         testing::Values("", "--rate=1000", "--tcp", "--tcp=", "--tcp=port",
                                         "--tcp=0", "--tcp=65536", "--ws=::1:5000",
                                         "--ws=localhost:5000", "--tcp=5000 --rate=0",
                                         "--tcp=5000 --buffer=255", "--tcp=5000 --dials=-1",
                                         "--tcp=5000 --wait-timeout=1s", "--tcp=5000 --bogus=1"));

TEST(CommandLine, HelpAndVersionNeedNoPort) {
  EXPECT_EQ(ExitStatus("--help"), 0);
  EXPECT_EQ(ExitStatus("--version"), 0);
}

// The first exchange keeps its port until the test ends, so the second fails on well-formed
// arguments: 1, where a bad command line gives 2.
TEST(CommandLine, APortInUseIsStatusOne) {
  ExchangeServer first;
  EXPECT_EQ(ExitStatus("--tcp=127.0.0.1:" + std::to_string(first.tcp_port())), 1);
}

}  // namespace
}  // namespace kestrane::test
