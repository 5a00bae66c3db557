/*
 * Turns a script's text into timed actions and plays them into the PC. Parse takes one line at a
 * time: FindCommand picks the table row, ReadArgument fills an Argument, and the row's build
 * function appends actions or sets what the start of the run was. Run performs the actions whose
 * time has come, moving nextAt_ on at each wait, while TakeFileRead, TakeFailedWrite and TakeLate
 * answer from the same script what the recorded run met. A port's line must come from MakePortLine
 * before bytes or carrier changes can reach it. The at-exit dumps are kept in a list of their own
 * for RunAtExit.
 */
#include "platform/script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/options.h"
#include "platform/pc.h"
#include "platform/png.h"
#include "platform/recorder.h"
#include "platform/script_line.h"

namespace kestrane {

namespace {

// In microseconds, like every delay here: a tapped key stays down for 40 ms.
constexpr Micros kTapLength = 40000;
// Longer than any scripted run needs (about 24 days).
constexpr long kMaxWaitMillis = 2147483647;
// A bad line is shown up to this many characters.
constexpr int kShownChars = 100;

// Binary, so that dumped memory and line ends reach the file unchanged.
bool WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Strips blanks, tabs and a CRLF's CR from both ends. A string of nothing else comes back empty,
// which Parse takes as a line to skip.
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
  // Counts characters, not bytes, as NextUtf8 moves `at` past a whole sequence. Whatever is left
  // when the limit is reached earns the ellipsis below.
  for (int chars = 0; at < s.size() && chars < kShownChars; ++chars) {
    const std::size_t start = at;
    const char32_t c = NextUtf8(s, at);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned>(c));
    } else {
      out.append(s, start, at - start);
    }
  }
  if (at < s.size()) out += "\u2026";  // an ellipsis
  return out;
}

// Needs a line with more than blanks in it, or find_first_not_of gives npos and substr throws.
// Parse sees to that by calling it only when the trimmed line starts with "type ". Trailing blanks
// stay, to be typed.
std::string TypedLine(const std::string& s) {
  std::string line = s.substr(s.find_first_not_of(" \t"));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

using Actions = std::vector<Script::Action>;

// Shift (0x2A) goes down before the key and comes up after it, so the key is shifted for the whole
// of the tap.
void Tap(Actions& out, KeyCode key, bool shift) {
  using Op = Script::Op;
  if (shift) out.push_back({Op::Press, 0x2A});
  out.push_back({Op::Press, key});
  out.push_back({Op::Wait, 0, kTapLength});
  out.push_back({Op::Release, key});
  if (shift) out.push_back({Op::Release, 0x2A});
}

// How a command reads the rest of its line.
enum class Arg { None, Millis, Key, TypedKey, Char, Text, File, Word, Time, FileRead, Port };

// A command's argument, read.
struct Argument {
  Micros delay = 0;
  KeyCode key = 0;
  // Keeps its default when a `press` names no text, and KeyDown is then given that default.
  LayoutText typed{};
  std::string file;                 // File, Word; Port: the line wired
  std::vector<std::uint8_t> codes;  // Text: code page 437; FileRead, Port: bytes
  int second = 0;                   // Time
  bool found = false;               // FileRead: the file could be read
  int port = 0;
  Script::Op op = Script::Op::Wait;  // Port: receive or carrier; Wait: the port's declaration
  bool awaitsCaller = false;         // Port
};

// What a command builds: actions, or what the start of the run was.
struct Built {
  // Either the timed list or the at-exit list, as Parse chose for the line.
  Actions& actions;
  Script::Start& start;
};

// One action of the command's op, with the argument's key, delay or file.
template <Script::Op kOp>
void One(Built& out, const Argument& a) {
  // Fields that the command's argument did not fill keep their defaults, so this one builder
  // serves keys, waits, files and bare commands alike.
  out.actions.push_back({kOp, a.key, a.delay, a.file, 0, a.typed});
}

void TapKey(Built& out, const Argument& a) { Tap(out.actions, a.key, false); }

void TypeText(Built& out, const Argument& a) {
  using Op = Script::Op;
  // Characters follow one another without overlap: "ab" makes two taps of 40 ms each. A code from
  // 0x80 up skips the key lookup and goes in as a bare character.
  for (const std::uint8_t code : a.codes) {
    if (const auto typed = code < 0x80 ? KeyForChar(static_cast<char>(code)) : std::nullopt) {
      Tap(out.actions, typed->code, typed->shift);
    } else {
      // No US key types it: the character alone, as long as a tap.
      out.actions.push_back({Op::Text, 0, 0, {}, code});
      out.actions.push_back({Op::Wait, 0, kTapLength});
    }
  }
}

// No wait follows, unlike in TypeText: in a recording the time between commands stands in its own
// `wait` lines.
void Compose(Built& out, const Argument& a) {
  out.actions.push_back({Script::Op::Text, 0, 0, {}, a.typed.ch});
}

// A second `start-time` or `recorded` replaces the first, while parameters add up in the order of
// their lines.
void StartTime(Built& out, const Argument& a) { out.start.second = a.second; }
void Parameter(Built& out, const Argument& a) { out.start.parameters.push_back(a.file); }
void Recorded(Built& out, const Argument& a) { out.start.host = a.file; }

void FileCommand(Built& out, const Argument& a) {
  // A failed write happened at its moment; a read is taken in its order.
  if (a.op == Script::Op::Unwritten)
    out.actions.push_back({a.op, 0, 0, a.file});
  else
    out.start.files.push_back({a.file, a.found, a.codes});
}

void PortCommand(Built& out, const Argument& a) {
  Script::Port& port = out.start.ports[static_cast<std::size_t>(a.port)];
  // Any command for the port marks it, even one that adds no action.
  port.fed = true;
  // Once declared it stays declared: later commands for the port do not take it back.
  port.awaitsCaller = port.awaitsCaller || a.awaitsCaller;
  // `wired` and `awaits-caller` leave op at Wait and so put nothing into the timeline.
  if (a.op == Script::Op::Receive || a.op == Script::Op::Carrier || a.op == Script::Op::Full)
    out.actions.push_back({a.op, 0, 0, {}, 0, {}, a.port, a.codes});
}

// One row of the table: arg decides how the rest of the line is read, and build what it becomes. A
// new command that fits an existing form of argument needs only a row.
struct Command {
  std::string_view name;
  Arg arg;
  bool atExit;  // may follow at-exit
  void (*build)(Built& out, const Argument& a);
};

// The com names must keep their digit as the fourth character, since ReadPort takes the port from
// it.
constexpr Command kCommands[] = {
    {"wait", Arg::Millis, false, One<Script::Op::Wait>},
    {"press", Arg::TypedKey, false, One<Script::Op::Press>},
    {"release", Arg::Key, false, One<Script::Op::Release>},
    {"tap", Arg::Key, false, TapKey},
    {"type", Arg::Text, false, TypeText},
    {"compose", Arg::Char, false, Compose},
    {"dump-text", Arg::File, true, One<Script::Op::DumpText>},
    {"dump-attr", Arg::File, true, One<Script::Op::DumpAttr>},
    {"dump-vram", Arg::File, true, One<Script::Op::DumpVram>},
    {"screenshot", Arg::File, false, One<Script::Op::Screenshot>},
    {"close", Arg::None, false, One<Script::Op::Close>},
    {"woke", Arg::None, false, One<Script::Op::Woke>},
    {"late", Arg::Millis, false, One<Script::Op::Late>},
    {"start-time", Arg::Time, false, StartTime},
    {"parameter", Arg::Word, false, Parameter},
    {"recorded", Arg::Word, false, Recorded},
    {"file", Arg::FileRead, false, FileCommand},
    {"com1", Arg::Port, false, PortCommand},
    {"com2", Arg::Port, false, PortCommand},
    {"com3", Arg::Port, false, PortCommand},
    {"com4", Arg::Port, false, PortCommand},
};

// The match is exact, case included. Null means an unknown name, which Parse reports.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The command that takes a dump, as a recording writes it again.
std::string_view DumpName(Script::Op op) {
  // The empty name doubles as the test for "not a dump", by which Run decides what a new recording
  // takes down.
  switch (op) {
    case Script::Op::DumpText:
      return "dump-text";
    case Script::Op::DumpAttr:
      return "dump-attr";
    case Script::Op::DumpVram:
      return "dump-vram";
    case Script::Op::Screenshot:
      return "screenshot";
    default:
      return "";
  }
}

// "dump-text, dump-attr or dump-vram".
std::string AtExitNames() {
  // Gathered from the table's flags, so the error message keeps up when a row changes.
  std::vector<std::string_view> names;
  for (const Command& c : kCommands) {
    if (c.atExit) names.push_back(c.name);
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 puts ", " in front and i = 2, the last, puts " or ".
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// Milliseconds with up to three decimals (a recording's microseconds).
bool ReadMillis(const std::string& word, Micros& micros) {
  const std::size_t point = word.find('.');
  const std::string whole = word.substr(0, point);
  const std::string part = point == std::string::npos ? "" : word.substr(point + 1);
  const auto digits = [](const std::string& s) {
    // An empty string passes as well, so both parts are tested for emptiness separately below.
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(part) || part.size() > 3 ||
      (point != std::string::npos && part.empty())) {
    return false;
  }
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an ERANGE left from earlier would
  // refuse a good number.
  errno = 0;
  const long ms = std::strtol(whole.c_str(), &end, 10);
  // Bounded so that the wait's microseconds cannot overflow.
  if (errno == ERANGE || ms > kMaxWaitMillis) return false;
  // The decimals are padded to three digits before they are read: "16.5" gives 16 * 1000 + 500 =
  // 16500 microseconds, and "16.05" gives 16050.
  micros =
      static_cast<Micros>(ms) * 1000 + (part.empty() ? 0 : std::stol((part + "00").substr(0, 3)));
  return true;
}

// Hexadecimal bytes, two digits each, blanks between them allowed.
bool ReadHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // Blanks may part two bytes but not the digits of one: "41 0d" gives 0x41 and 0x0D, while "4
    // 1" fails at the blank after the 4.
    if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
    i += 2;
  }
  // No bytes at all counts as a failure; a file without contents is written as `empty` instead.
  return !bytes.empty();
}

// A quoted character: 'a', an escaped code '\x0d', or '' for none.
bool ReadQuoted(std::string_view text, LayoutText& typed) {
  // The size test keeps a lone quote from serving as both the opening and the closing mark.
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
  const std::string_view inner = text.substr(1, text.size() - 2);
  if (inner.empty()) {
    typed = {LayoutText::Kind::kNothing, 0};
    return true;
  }
  // Any code can be given in this form, 0 included, while a character written as itself is refused
  // below when its code is 0. For '\x0d' the digits give 0 * 16 + 13 = 13.
  if (inner.size() == 4 && inner.substr(0, 2) == "\\x" && HexDigit(inner[2]) >= 0 &&
      HexDigit(inner[3]) >= 0) {
    typed = {LayoutText::Kind::kChar,
             static_cast<std::uint8_t>(HexDigit(inner[2]) * 16 + HexDigit(inner[3]))};
    return true;
  }
  std::size_t pos = 0;
  const std::uint8_t code = Cp437Code(NextUtf8(inner, pos));
  // One character must fill the quotes: for 'ab' pos stands at 1 of 2, so it is refused.
  if (pos != inner.size() || code == 0) return false;
  typed = {LayoutText::Kind::kChar, code};
  return true;
}

// A port's command: receive HEX, carrier on|off, full, clear, wired LINE,
// awaits-caller.
std::string ReadPort(const Command& c, const std::string& word, Argument& a) {
  // Ports count from 0 and index start.ports directly: "com1" gives 0 and "com4" gives 3.
  a.port = c.name[3] - '1';
  const std::size_t space = word.find(' ');
  const std::string what = word.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : Trim(word.substr(space + 1));
  if (what == "receive") {
    a.op = Script::Op::Receive;
    return ReadHex(rest, a.codes) ? "" : "receive needs hexadecimal bytes";
  }
  if (what == "carrier" && (rest == "on" || rest == "off")) {
    a.op = Script::Op::Carrier;
    // A single byte carries the state, 1 for on and 0 for off, and Perform reads it back from
    // bytes[0].
    a.codes = {static_cast<std::uint8_t>(rest == "on")};
    return "";
  }
  if ((what == "full" || what == "clear") && rest.empty()) {
    // Both commands share one op, told apart by the byte: 1 for full, 0 for clear.
    a.op = Script::Op::Full;
    a.codes = {static_cast<std::uint8_t>(what == "full")};
    return "";
  }
  if (what == "wired" && !rest.empty()) return "";
  if (what == "awaits-caller" && rest.empty()) {
    a.awaitsCaller = true;
    return "";
  }
  return std::string(c.name) +
         " takes receive, carrier on|off, full, clear, wired LINE or awaits-caller";
}

// Reads the argument of `c` from `rest`, what follows the command on its
// line; what is wrong with it, or "".
std::string ReadArgument(const Command& c, const std::string& rest, Argument& a) {
  // Every form but Text reads this trimmed word; Text goes back to `rest`, where the blanks still
  // stand.
  const std::string word = Trim(rest);
  switch (c.arg) {
    case Arg::None:
      return word.empty() ? "" : "unknown command";
    case Arg::Millis:
      return ReadMillis(word, a.delay) ? "" : std::string(c.name) + " needs milliseconds";
    case Arg::Key:
    case Arg::TypedKey: {
      // Only `press` may carry typed text after the key. For the others space stays npos, so the
      // whole word has to be a key's name.
      const std::size_t space = c.arg == Arg::TypedKey ? word.find(' ') : std::string::npos;
      const auto key = KeyByName(word.substr(0, space));
      if (!key) return "unknown key";
      a.key = *key;
      if (space != std::string::npos && !ReadQuoted(Trim(word.substr(space)), a.typed))
        return "what the key typed must be quoted: 'a', '\\x0d' or ''";
      return "";
    }
    case Arg::Char:
      if (!ReadQuoted(word, a.typed) || a.typed.kind != LayoutText::Kind::kChar)
        return std::string(c.name) + " needs a quoted character: 'a' or '\\x0d'";
      return "";
    case Arg::Text:
      // The text as it stands, blanks and "#" included.
      for (std::size_t pos = 0; pos < rest.size();) {
        const std::size_t start = pos;
        const std::uint8_t code = Cp437Code(NextUtf8(rest, pos));
        // NextUtf8 has already moved pos on, so start to pos covers all the bytes of the character
        // that has no code.
        if (code == 0) return "cannot type '" + Shown(rest.substr(start, pos - start)) + "'";
        a.codes.push_back(code);
      }
      return "";
    case Arg::File:
    case Arg::Word:
      if (word.empty())
        return std::string(c.name) + (c.arg == Arg::File ? " needs a file" : " needs a word");
      a.file = word;
      return "";
    case Arg::Time:
      return ParseTimeOfDay(word, a.second) ? "" : std::string(c.name) + " must be HH:MM:SS";
    case Arg::FileRead: {
      const std::size_t space = word.find(' ');
      const std::string contents = space == std::string::npos ? "" : word.substr(space + 1);
      a.file = word.substr(0, space);
      // Only `missing` makes the read fail in the replay. An `empty` file is found and has no
      // bytes, which the program can tell apart.
      a.found = contents != "missing";
      if (contents == "unwritten") a.op = Script::Op::Unwritten;
      if (!a.file.empty() && (contents == "missing" || contents == "empty" ||
                              contents == "unwritten" || ReadHex(contents, a.codes)))
        return "";
      return "file needs a name and its bytes in hexadecimal, empty, missing or unwritten";
    }
    case Arg::Port:
      return ReadPort(c, word, a);
  }
  return "";
}

}  // namespace

// A cell takes two bytes of text memory, the character first: on an 80-column screen row 1, column
// 0 is read from offset 160. Each character is turned from code page 437 into UTF-8.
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

// Reads the byte after each character, so row 0, column 3 comes from offset 7. The values are in
// hexadecimal, with a blank between columns and none at the row's end.
std::string DumpAttr(const Pc& pc) {
  std::string out;
  for (int row = 0; row < Video::kTextRows; ++row) {
    for (int col = 0; col < Video::kTextColumns; ++col) {
      const std::uint8_t a =
          pc.Peek(static_cast<std::size_t>(2 * (row * Video::kTextColumns + col) + 1));
      if (col) out += ' ';
      AppendHex(out, a);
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
    // Counted for blank and comment lines too, so that the number in an error is the line's place
    // in the file.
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
    // Returns nullptr so that `return fail(...)` ends the parse in one step: the first bad line
    // drops the whole script, including what was already built.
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
    // The rest of the line is split again as a command of its own, aimed at the other list:
    // `at-exit dump-text a.txt` leaves cmd as "dump-text" and rest as "a.txt".
    if (atExit) {
      const std::string dump = Trim(rest);
      const auto sp = dump.find(' ');
      cmd = dump.substr(0, sp);
      rest = sp == std::string::npos ? "" : dump.substr(sp + 1);
      target = &script->atExit_;
    }
    const Command* command = FindCommand(cmd);
    // Tested ahead of the plain unknown command, so that the message can name what at-exit
    // accepts.
    if (atExit && (command == nullptr || !command->atExit))
      return fail("at-exit takes " + AtExitNames());
    if (command == nullptr) return fail("unknown command");
    // Fresh for each line, because ReadHex and the Text form append to codes rather than replace
    // it.
    Argument argument;
    if (const std::string why = ReadArgument(*command, rest, argument); !why.empty())
      return fail(why);
    // Reached only when the argument was read without complaint, so the build functions check
    // nothing themselves.
    Built built{*target, script->start_};
    command->build(built, argument);
  }
  return script;
}

Script::~Script() = default;

// The caller owns the line, while lines_ keeps a bare pointer for Perform to deliver through. The
// line must therefore live as long as Run or RunAtExit may be called.
std::unique_ptr<Line> Script::MakePortLine(int port) {
  auto line =
      std::make_unique<ScriptLine>(start_.ports[static_cast<std::size_t>(port)].awaitsCaller);
  lines_[static_cast<std::size_t>(port)] = line.get();
  return line;
}

// The result says whether the script had an answer, and `found` what that answer was: a file
// recorded as missing gives true with found false.
bool Script::TakeFileRead(const std::string& name, bool& found, std::vector<std::uint8_t>& bytes) {
  // Reads come in the order they were recorded; one of another file means
  // the replay has gone its own way, and the file itself is read.
  if (start_.files.empty() || start_.files.front().name != name) return false;
  found = start_.files.front().found;
  // Moved out because the entry is dropped next. An entry that did not match stays at the front,
  // and later reads are still compared with it.
  bytes = std::move(start_.files.front().bytes);
  start_.files.pop_front();
  return true;
}

// One mark fails one write, so a name marked twice fails two. The marks are added as Run passes
// `unwritten` actions, so Run must have reached the mark before the write asks.
bool Script::TakeFailedWrite(const std::string& name) {
  const auto it = std::find(unwritten_.begin(), unwritten_.end(), name);
  if (it == unwritten_.end()) return false;
  unwritten_.erase(it);
  return true;
}

// Each comes back as "dump-text FILE", without the at-exit in front.
std::vector<std::string> Script::AtExitCommands() const {
  std::vector<std::string> commands;
  for (const Action& a : atExit_) commands.push_back(std::string(DumpName(a.op)) + " " + a.file);
  return commands;
}

// How much later than `due` the recorded wait ended, or 0 unless the next action is a `late` at
// exactly that time. Taking it uses the action up: with due 50000 and a delay of 3000, nextAt_
// becomes 53000. One not taken here is treated by Run as a plain wait.
Micros Script::TakeLate(Micros due) {
  if (next_ >= actions_.size() || nextAt_ != due || actions_[next_].op != Op::Late) return 0;
  nextAt_ = due + actions_[next_].delay;
  ++next_;
  return actions_[next_ - 1].delay;
}

// The time may already have come; -1 means that nothing is left to play.
Micros Script::NextEvent() const { return next_ < actions_.size() ? nextAt_ : -1; }

namespace {
// Every command but `wait` and `late`.
void Perform(Pc& pc, const Script::Action& a, const std::array<ScriptLine*, 4>& lines) {
  using Op = Script::Op;
  switch (a.op) {
    // These four do nothing to the PC. Run spends the waits and notes `unwritten` itself, and
    // `woke` matters only for the time it stands at, which NextEvent reports.
    case Op::Wait:
    case Op::Late:
    case Op::Woke:
    case Op::Unwritten:
      break;
    case Op::Press:
      pc.KeyDown(a.key, a.typed);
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
    case Op::Receive:
      // A port without a scripted line has a null entry here, and what was meant for it is
      // dropped.
      if (ScriptLine* line = lines[static_cast<std::size_t>(a.port)]) line->Arrive(a.bytes);
      break;
    case Op::Carrier:
      if (ScriptLine* line = lines[static_cast<std::size_t>(a.port)])
        line->SetCarrier(a.bytes[0] != 0);
      break;
    case Op::Full:
      if (ScriptLine* line = lines[static_cast<std::size_t>(a.port)])
        line->SetFull(a.bytes[0] != 0);
      break;
  }
}
}  // namespace

void Script::Run(Pc& pc) {
  // Actions with no wait between them share one moment and are played in script order in a single
  // call, until a wait puts nextAt_ past the present.
  while (next_ < actions_.size() && nextAt_ <= pc.clock().Now()) {
    const Action& a = actions_[next_++];
    if (a.op == Op::Wait || a.op == Op::Late) {
      // Counted from now and not from the old nextAt_: a wait of 100 ms that was due at 240 ms but
      // is met at 250 ends at 350, so everything after it shifts along.
      nextAt_ = pc.clock().Now() + a.delay;
      continue;
    }
    // Kept until the program tries that write, when TakeFailedWrite finds the name and makes it
    // fail.
    if (a.op == Op::Unwritten) unwritten_.push_back(a.file);
    Perform(pc, a, lines_);
    // A recording of this run takes the script's dumps again.
    if (Recorder* recorder = pc.recorder(); recorder && !DumpName(a.op).empty())
      recorder->At(pc.clock().Now(), std::string(DumpName(a.op)) + " " + a.file);
  }
}

// Performed in the order of their lines, even if timed actions are left over. Unlike Run, this
// passes nothing to the recorder.
void Script::RunAtExit(Pc& pc) {
  for (const Action& a : atExit_) Perform(pc, a, lines_);
}

}  // namespace kestrane
