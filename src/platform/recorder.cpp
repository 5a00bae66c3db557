#include "platform/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/regular_file.h"

namespace kestrane {

namespace {
std::string Port(int port) { return "com" + std::to_string(port + 1); }
}  // namespace

std::string Milliseconds(Micros t) {
  std::string out = std::to_string(t / 1000);
  if (const Micros part = t % 1000) {
    const std::string digits = std::to_string(1000 + part).substr(1);
    out += "." + digits.substr(0, digits.find_last_not_of('0') + 1);
  }
  return out;
}

std::string QuotedChar(std::uint8_t ch) {
  std::string out = "'";
  // Blanks, control codes, the escape's own backslash and the comment's "#"
  // by their code, so that every character reads back as itself.
  if (ch < 0x21 || ch == 0x7F || ch == 0xFF || ch == '\\' || ch == '#') {
    out += "\\x";
    AppendHex(out, ch);
  } else {
    AppendUtf8(out, kCp437[ch]);
  }
  return out + "'";
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    AppendHex(out, b);
  }
  return out;
}

std::unique_ptr<Recorder> Recorder::Create(const std::string& name, std::string& error) {
  // Never a FIFO or a device: the program must not wait on one, nor write
  // its game into one.
  if (!IsMissingName(name) && !IsRegularName(name)) {
    error = "not a regular file";
    return nullptr;
  }
  Fd fd = OpenRegular(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd.valid()) {
    error = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return nullptr;
  }
  auto recorder = std::unique_ptr<Recorder>(new Recorder(fd.Release()));
  recorder->Note("# A recording of kestrane " KESTRANE_VERSION
                 ": it plays again with kestrane --clock=virtual --video=none --script=" +
                 name);
  return recorder;
}

Recorder::~Recorder() {
  MarkWake();
  ::close(fd_);
}

void Recorder::Write(const std::string& text) {
  // One write a command: the file holds whole lines whenever the program
  // stops. A recording that cannot be written on is given up quietly: the
  // game goes on.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Recorder::Note(std::string_view command) { Write(std::string(command) + "\n"); }

void Recorder::At(Micros t, std::string_view command) {
  if (woke_ >= 0 && t > woke_) MarkWake();
  woke_ = -1;
  std::string text;
  if (t > last_) text = "wait " + Milliseconds(t - last_) + "\n";
  last_ = std::max(last_, t);
  text += command;
  text += '\n';
  Write(text);
}

void Recorder::Press(Micros t, KeyCode key, LayoutText text) {
  std::string command = "press " + KeyName(key);
  if (text.kind == LayoutText::Kind::kChar) command += " " + QuotedChar(text.ch);
  if (text.kind == LayoutText::Kind::kNothing) command += " ''";
  At(t, command);
}

void Recorder::Release(Micros t, KeyCode key) { At(t, "release " + KeyName(key)); }

void Recorder::Compose(Micros t, std::uint8_t ch) { At(t, "compose " + QuotedChar(ch)); }

void Recorder::Receive(Micros t, int port, std::span<const std::uint8_t> bytes) {
  At(t, Port(port) + " receive " + HexBytes(bytes));
}

void Recorder::Carrier(Micros t, int port, bool on) {
  At(t, Port(port) + " carrier " + (on ? "on" : "off"));
}

void Recorder::FileRead(const std::string& name, const std::vector<std::uint8_t>* bytes) {
  Note("file " + name + " " + (!bytes ? "missing" : bytes->empty() ? "empty" : HexBytes(*bytes)));
}

void Recorder::FileUnwritten(Micros t, const std::string& name) {
  // The program's own doing, not input: an early wake at t still wants its
  // mark.
  const bool wakePending = woke_ == t;
  At(t, "file " + name + " unwritten");
  if (wakePending) woke_ = t;
}

void Recorder::Woke(Micros t) {
  MarkWake();
  woke_ = t;
}

void Recorder::MarkWake() {
  if (woke_ < 0) return;
  const Micros t = woke_;
  woke_ = -1;
  At(t, "woke");
}

void Recorder::Late(Micros due, Micros woke) {
  At(due, "late " + Milliseconds(woke - due));
  last_ = woke;
}

}  // namespace kestrane
