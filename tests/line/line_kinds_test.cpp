// The table of line kinds: the factory's refusals say what the table says,
// and the README lists the same lines.
#include "platform/line/line_kinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/line/make_line.h"

namespace kestrane {
namespace {

struct Refusal {
  std::string what;
  std::string error;
};

TEST(LineKinds, RefusalsNameTheWrittenForms) {
  const Refusal kCases[] = {
      {"bogus",
       "unknown line \"bogus\" (none, tcp:HOST:PORT, exchange:HOST:PORT/NUMBER, "
       "listen:[ADDR:]PORT, modem[:PORT], pty, tty:DEVICE, stdio, fd:N)"},
      {"tcp", "line \"tcp\" is written tcp:HOST:PORT"},
      {"tty,telnet", "line \"tty\" is written tty:DEVICE"},
      {"none:1", "line \"none:1\" is written none"},
      {"stdio:", "line \"stdio:\" is written stdio"},
      {"pty,telnet", "telnet needs a connection line (tcp, listen, modem, stdio, fd)"},
      {"exchange:127.0.0.1:5000/4711,telnet",
       "telnet needs a connection line (tcp, listen, modem, stdio, fd)"},
      {"fd:x", "bad descriptor \"x\""},
      {"tcp:127.0.0.1:1,exchange=127.0.0.1:5000", "exchange= and number= are a modem's options"},
      {"bogus,number=4711", "number= needs an exchange= to be called at"},
      {"modem,zmodem",
       "unknown option \"zmodem\" (telnet; a modem also takes exchange=HOST:PORT, number=N)"},
  };
  for (const Refusal& c : kCases) {
    std::string error;
    EXPECT_FALSE(MakeLine(c.what, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(LineKinds, TheOptionalArgumentMayBeLeftOut) {
  for (const std::string what : {"none", "modem", "modem:", "modem,telnet"}) {
    std::string error;
    EXPECT_TRUE(MakeLine(what, error)) << what << ": " << error;
  }
}

// The forms in the first column of the README's table of lines, in order.
std::vector<std::string> ReadmeLines() {
  std::ifstream in(KESTRANE_SOURCE_DIR "/README.md");
  std::string text;
  bool inList = false;
  std::vector<std::string> forms;
  while (std::getline(in, text)) {
    if (text == "A LINE is one of:") inList = true;
    if (!inList || text.rfind("| `", 0) != 0) {
      if (!forms.empty()) break;
      continue;
    }
    const std::string cell = text.substr(1, text.find('|', 1) - 1);
    for (std::size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', cell.find('`', open + 1) + 1)) {
      const std::size_t close = cell.find('`', open + 1);
      forms.push_back(cell.substr(open + 1, close - open - 1));
    }
  }
  return forms;
}

TEST(LineKinds, TheReadmeListsEveryLine) {
  std::vector<std::string> table;
  for (const LineKind& kind : kLineKinds) table.push_back(kind.Written());
  EXPECT_EQ(ReadmeLines(), table);
}

TEST(LineKinds, TheUsageListsTheLinesThisProgramOpens) {
  const std::string usage = LineUsage();
  for (const LineKind& kind : kLineKinds) {
    EXPECT_NE(usage.find("\n  " + kind.Written()), std::string::npos) << kind.Written();
  }
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace kestrane
