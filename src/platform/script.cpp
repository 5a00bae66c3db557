#include "platform/script.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/png.h"
#include "platform/key_names.h"
#include "platform/pc.h"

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

void Tap(std::vector<Script::Action>& out, KeyCode key, bool shift) {
  using Op = Script::Op;
  if (shift) out.push_back({Op::Press, 0x2A, 0, {}});
  out.push_back({Op::Press, key, 0, {}});
  out.push_back({Op::Wait, 0, kTapLength, {}});
  out.push_back({Op::Release, key, 0, {}});
  if (shift) out.push_back({Op::Release, 0x2A, 0, {}});
}

}  // namespace

std::string DumpText(const Pc& pc) {
  std::string out;
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int col = 0; col < Video::kTextColumns; ++col) {
      AppendUtf8(out, kCp437[pc.Peek(static_cast<std::size_t>(2 * (row * Video::kTextColumns + col)))]);
    }
    out += '\n';
  }
  return out;
}

std::string DumpAttr(const Pc& pc) {
  std::string out;
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int col = 0; col < Video::kTextColumns; ++col) {
      const std::uint8_t a = pc.Peek(static_cast<std::size_t>(2 * (row * Video::kTextColumns + col) + 1));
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
    const std::string cmd = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    const std::string word = Trim(arg);
    std::vector<Action>* target = &script->actions_;
    std::string dumpCmd = cmd, dumpArg = word;
    if (cmd == "at-exit") {
      const auto sp = word.find(' ');
      dumpCmd = word.substr(0, sp);
      dumpArg = sp == std::string::npos ? "" : Trim(word.substr(sp + 1));
      if (dumpCmd != "dump-text" && dumpCmd != "dump-attr" && dumpCmd != "dump-vram") {
        return fail("at-exit takes dump-text, dump-attr or dump-vram");
      }
      target = &script->atExit_;
    }
    if (cmd == "wait") {
      char* end = nullptr;
      errno = 0;
      const long ms = std::strtol(word.c_str(), &end, 10);
      // Bounded so that the wait's microseconds cannot overflow.
      if (word.empty() || *end != '\0' || errno == ERANGE || ms < 0 || ms > kMaxWaitMillis) {
        return fail("wait needs milliseconds");
      }
      target->push_back({Op::Wait, 0, static_cast<Micros>(ms) * 1000, {}});
    } else if (cmd == "press" || cmd == "release" || cmd == "tap") {
      const auto key = KeyByName(word);
      if (!key) return fail("unknown key");
      if (cmd == "tap") {
        Tap(*target, *key, false);
      } else {
        target->push_back({cmd == "press" ? Op::Press : Op::Release, *key, 0, {}});
      }
    } else if (cmd == "type") {
      for (std::size_t pos = 0; pos < arg.size();) {
        const std::size_t start = pos;
        const std::uint8_t code = Cp437Code(NextUtf8(arg, pos));
        if (code == 0) return fail("cannot type '" + Shown(arg.substr(start, pos - start)) + "'");
        if (const auto typed = code < 0x80 ? KeyForChar(static_cast<char>(code)) : std::nullopt) {
          Tap(*target, typed->code, typed->shift);
        } else {
          // No US key types it: the character alone, as long as a tap.
          target->push_back({Op::Text, 0, 0, {}, code});
          target->push_back({Op::Wait, 0, kTapLength, {}});
        }
      }
    } else if (dumpCmd == "dump-text" || dumpCmd == "dump-attr" || dumpCmd == "dump-vram" ||
               dumpCmd == "screenshot") {
      if (dumpArg.empty()) return fail(dumpCmd + " needs a file");
      const Op op = dumpCmd == "dump-text"   ? Op::DumpText
                    : dumpCmd == "dump-attr" ? Op::DumpAttr
                    : dumpCmd == "dump-vram" ? Op::DumpVram
                                             : Op::Screenshot;
      target->push_back({op, 0, 0, dumpArg});
    } else if (cmd == "close" && word.empty()) {
      target->push_back({Op::Close, 0, 0, {}});
    } else {
      return fail("unknown command");
    }
  }
  return script;
}

Micros Script::NextEvent() const { return next_ < actions_.size() ? nextAt_ : -1; }

namespace {
// Every command but `wait`.
void Perform(Pc& pc, const Script::Action& a) {
  using Op = Script::Op;
  switch (a.op) {
    case Op::Wait: break;
    case Op::Press: pc.KeyDown(a.key); break;
    case Op::Release: pc.KeyUp(a.key); break;
    case Op::Text: pc.TypeText(a.ch); break;
    case Op::DumpText: WriteBytes(a.file, DumpText(pc)); break;
    case Op::DumpAttr: WriteBytes(a.file, DumpAttr(pc)); break;
    case Op::DumpVram: {
      const auto& mem = pc.video().memory();
      WriteBytes(a.file, std::string(mem.begin(), mem.end()));
      break;
    }
    case Op::Screenshot:
      if (!SaveScreenshot(pc, a.file)) pc.Report("screenshot: cannot write " + a.file);
      break;
    case Op::Close: pc.RequestQuit(); break;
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
