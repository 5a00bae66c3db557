// The table of line kinds: the factory's refusals say what the table says,
// and the README and the manual page list the same lines.
#include "platform/line/line_kinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/line/make_line.h"
#include "support/manual.h"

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
       "listen:[ADDR:]PORT, pty, tty:DEVICE, modem[:PORT], stdio, fd:N)"},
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

// The text of a tag line of the manual page, fonts and joins taken out: a
// macro's words (quoted ones whole) run together, as roff sets them.
std::string TagText(const std::string& line) {
  std::string text;
  if (line.rfind('.', 0) == 0) {
    bool quoted = false;
    for (char c : line.substr(line.find(' ') + 1)) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c != ' ' || quoted) {
        text += c;
      }
    }
  } else {
    text = line;
  }
  for (const std::string code : {"\\c", "\\fI", "\\fB", "\\fR", "\\fP"}) {
    for (std::size_t at; (at = text.find(code)) != std::string::npos;) text.erase(at, code.size());
  }
  return text;
}

// The tags of the manual page's section LINES, in order, a tag's forms apart.
std::vector<std::string> ManualLines() {
  const std::vector<std::string> lines = test::ManualSection("LINES");
  std::vector<std::string> forms;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".PP", 0) == 0 && !forms.empty()) break;
    if (lines[i] != ".TP") continue;
    std::string tag;
    while (++i < lines.size()) {
      tag += TagText(lines[i]);
      if (!lines[i].ends_with("\\c")) break;
    }
    for (std::size_t comma; (comma = tag.find(", ")) != std::string::npos;
         tag.erase(0, comma + 2)) {
      forms.push_back(tag.substr(0, comma));
    }
    forms.push_back(tag);
  }
  return forms;
}

TEST(LineKinds, TheReadmeAndTheManualPageListEveryLine) {
  std::vector<std::string> table;
  for (const LineKind& kind : kLineKinds) table.push_back(kind.Written());
  EXPECT_EQ(ReadmeLines(), table);
  EXPECT_EQ(ManualLines(), table);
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
