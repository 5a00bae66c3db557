#include "platform/script.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/pc.h"
#include "platform/png.h"

namespace kestrane {

namespace {

constexpr Micros kTapLength = 40000;
// Longer than any scripted run needs (about 24 days).
constexpr long kMaxWaitMillis = 2147483647;
// A bad line is shown up to this many characters.
constexpr int kShownChars = 100;
constexpr char kHex[] = "0123456789abcdef";

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Script text as an error message shows it: at most kShownChars characters,
// and control bytes as \xNN, so the message stays one readable line.
std::string Shown(const std::string& s) {
  std::string out;
  std::size_t at = 0;
  for (int chars = 0; at < s.size() && chars < kShownChars; ++chars) {
    const std::size_t start = at;
    const char32_t c = NextUtf8(s, at);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out.append(s, start, at - start);
    }
  }
  if (at < s.size()) out += "\u2026";  // an ellipsis
  return out;
}

std::string TypedLine(const std::string& s) {
  std::string line = s.substr(s.find_first_not_of(" \t"));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

using Actions = std::vector<Script::Action>;

void Tap(Actions& out, KeyCode key, bool shift) {
  using Op = Script::Op;
  if (shift) out.push_back({Op::Press, 0x2A, 0, {}});
  out.push_back({Op::Press, key, 0, {}});
  out.push_back({Op::Wait, 0, kTapLength, {}});
  out.push_back({Op::Release, key, 0, {}});
  if (shift) out.push_back({Op::Release, 0x2A, 0, {}});
}

// How a command reads the rest of its line.
enum class Arg { None, Millis, Key, Text, File };

// A command's argument, read.
struct Argument {
  Micros delay = 0;
  KeyCode key = 0;
  std::string file;
  std::vector<std::uint8_t> codes;  // Text: code page 437
};

// One action of the command's op, with the argument's key, delay or file.
template <Script::Op kOp>
void One(Actions& out, const Argument& a) {
  out.push_back({kOp, a.key, a.delay, a.file});
}

void TapKey(Actions& out, const Argument& a) { Tap(out, a.key, false); }

void TypeText(Actions& out, const Argument& a) {
  using Op = Script::Op;
  for (const std::uint8_t code : a.codes) {
    if (const auto typed = code < 0x80 ? KeyForChar(static_cast<char>(code)) : std::nullopt) {
      Tap(out, typed->code, typed->shift);
    } else {
      // No US key types it: the character alone, as long as a tap.
      out.push_back({Op::Text, 0, 0, {}, code});
      out.push_back({Op::Wait, 0, kTapLength, {}});
    }
  }
}

struct Command {
  std::string_view name;
  Arg arg;
  bool atExit;  // may follow at-exit
  void (*build)(Actions& out, const Argument& a);
};

constexpr Command kCommands[] = {
    {"wait", Arg::Millis, false, One<Script::Op::Wait>},
    {"press", Arg::Key, false, One<Script::Op::Press>},
    {"release", Arg::Key, false, One<Script::Op::Release>},
    {"tap", Arg::Key, false, TapKey},
    {"type", Arg::Text, false, TypeText},
    {"dump-text", Arg::File, true, One<Script::Op::DumpText>},
    {"dump-attr", Arg::File, true, One<Script::Op::DumpAttr>},
    {"dump-vram", Arg::File, true, One<Script::Op::DumpVram>},
    {"screenshot", Arg::File, false, One<Script::Op::Screenshot>},
    {"close", Arg::None, false, One<Script::Op::Close>},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// "dump-text, dump-attr or dump-vram".
std::string AtExitCommands() {
  std::vector<std::string_view> names;
  for (const Command& c : kCommands) {
    if (c.atExit) names.push_back(c.name);
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// Reads the argument of `c` from `rest`, what follows the command on its
// line; what is wrong with it, or "".
std::string ReadArgument(const Command& c, const std::string& rest, Argument& a) {
  const std::string word = Trim(rest);
  switch (c.arg) {
    case Arg::None:
      return word.empty() ? "" : "unknown command";
    case Arg::Millis: {
      char* end = nullptr;
      errno = 0;
      const long ms = std::strtol(word.c_str(), &end, 10);
      // Bounded so that the wait's microseconds cannot overflow.
      if (word.empty() || *end != '\0' || errno == ERANGE || ms < 0 || ms > kMaxWaitMillis) {
        return std::string(c.name) + " needs milliseconds";
      }
      a.delay = static_cast<Micros>(ms) * 1000;
      return "";
    }
    case Arg::Key: {
      const auto key = KeyByName(word);
      if (!key) return "unknown key";
      a.key = *key;
      return "";
    }
    case Arg::Text:
      // The text as it stands, blanks and "#" included.
      for (std::size_t pos = 0; pos < rest.size();) {
        const std::size_t start = pos;
        const std::uint8_t code = Cp437Code(NextUtf8(rest, pos));
        if (code == 0) return "cannot type '" + Shown(rest.substr(start, pos - start)) + "'";
        a.codes.push_back(code);
      }
      return "";
    case Arg::File:
      if (word.empty()) return std::string(c.name) + " needs a file";
      a.file = word;
      return "";
  }
  return "";
}

}  // namespace

std::string DumpText(const Pc& pc) {
  std::string out;
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int col = 0; col < Video::kTextColumns; ++col) {
      AppendUtf8(out,
                 kCp437[pc.Peek(static_cast<std::size_t>(2 * (row * Video::kTextColumns + col)))]);
    }
    out += '\n';
  }
  return out;
}

std::string DumpAttr(const Pc& pc) {
  std::string out;
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int col = 0; col < Video::kTextColumns; ++col) {
      const std::uint8_t a =
          pc.Peek(static_cast<std::size_t>(2 * (row * Video::kTextColumns + col) + 1));
      if (col) out += ' ';
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

std::unique_ptr<Script> Script::Parse(const std::string& text, const std::string& name,
                                      std::string& error) {
  auto script = std::make_unique<Script>();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const auto hash = raw.find('#');
    // `type` takes the rest of the line verbatim, "#" included.
    const std::string firstWord = Trim(raw).substr(0, 5);
    // A NUL would end an argument early for the C functions below, so a line
    // holding one is bad, comment and all.
    const bool nul = raw.find('\0') != std::string::npos;
    // A typed line's blanks count too: only the indent and a CRLF's CR go.
    std::string line = nul                    ? Trim(raw)
                       : firstWord == "type " ? TypedLine(raw)
                                              : Trim(raw.substr(0, hash));
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = name + ":" + std::to_string(number) + ": " + why + ": " + Shown(line);
      return nullptr;
    };
    if (nul) return fail("NUL byte");
    const auto space = line.find(' ');
    std::string cmd = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::vector<Action>* target = &script->actions_;
    const bool atExit = cmd == "at-exit";
    if (atExit) {
      const std::string dump = Trim(rest);
      const auto sp = dump.find(' ');
      cmd = dump.substr(0, sp);
      rest = sp == std::string::npos ? "" : dump.substr(sp + 1);
      target = &script->atExit_;
    }
    const Command* command = FindCommand(cmd);
    if (atExit && (command == nullptr || !command->atExit))
      return fail("at-exit takes " + AtExitCommands());
    if (command == nullptr) return fail("unknown command");
    Argument argument;
    if (const std::string why = ReadArgument(*command, rest, argument); !why.empty())
      return fail(why);
    command->build(*target, argument);
  }
  return script;
}

Micros Script::NextEvent() const { return next_ < actions_.size() ? nextAt_ : -1; }

namespace {
// Every command but `wait`.
void Perform(Pc& pc, const Script::Action& a) {
  using Op = Script::Op;
  switch (a.op) {
    case Op::Wait:
      break;
    case Op::Press:
      pc.KeyDown(a.key);
      break;
    case Op::Release:
      pc.KeyUp(a.key);
      break;
    case Op::Text:
      pc.TypeText(a.ch);
      break;
    case Op::DumpText:
      WriteBytes(a.file, DumpText(pc));
      break;
    case Op::DumpAttr:
      WriteBytes(a.file, DumpAttr(pc));
      break;
    case Op::DumpVram: {
      const auto& mem = pc.video().memory();
      WriteBytes(a.file, std::string(mem.begin(), mem.end()));
      break;
    }
    case Op::Screenshot:
      if (!SaveScreenshot(pc, a.file)) pc.Report("screenshot: cannot write " + a.file);
      break;
    case Op::Close:
      pc.RequestQuit();
      break;
  }
}
}  // namespace

void Script::Run(Pc& pc) {
  while (next_ < actions_.size() && nextAt_ <= pc.clock().Now()) {
    const Action& a = actions_[next_++];
    if (a.op == Op::Wait) {
      nextAt_ = pc.clock().Now() + a.delay;
    } else {
      Perform(pc, a);
    }
  }
}

void Script::RunAtExit(Pc& pc) {
  for (const Action& a : atExit_) Perform(pc, a);
}

}  // namespace kestrane
