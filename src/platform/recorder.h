#pragma once
// The recording that --record=FILE writes: everything that reaches the
// program from outside, each at the PC time it came in, written as a script
// that replays the run (script.h reads it). Each line goes to the file as it
// happens, so a crash or a kill leaves the recording up to that moment.
//
// Input reaches the PC only at the poll point after each wait, and PC time
// moves only at waits (clock.h), so a command stamped with its PC time comes
// in at the same point of the program's run when the script replays it. What
// the replay cannot know by itself is recorded as well: a wait that ended
// before it was due with nothing to show for it (woke), and one that ended
// far later than due because the host was held up (late).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace kestrane {

class Recorder {
 public:
  // Creates (or replaces) the file; null, with `error` set, when it cannot.
  static std::unique_ptr<Recorder> Create(const std::string& name, std::string& error);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A command that takes no time: the start's, a file read.
  void Note(std::string_view command);
  // A command at PC time t.
  void At(Micros t, std::string_view command);

  void Press(Micros t, KeyCode key, LayoutText text);
  void Release(Micros t, KeyCode key);
  void Compose(Micros t, std::uint8_t ch);
  void Receive(Micros t, int port, std::span<const std::uint8_t> bytes);
  void Carrier(Micros t, int port, bool on);
  // A read of a DOS file: its bytes, or null when it could not be read.
  void FileRead(const std::string& name, const std::vector<std::uint8_t>* bytes);
  // A write of a DOS file that failed at PC time t.
  void FileUnwritten(Micros t, const std::string& name);

  // A wait ended at t, before it was due: marked unless a command comes at t.
  void Woke(Micros t);
  // The wait due at `due` ended at `woke`, long after.
  void Late(Micros due, Micros woke);

 private:
  explicit Recorder(int fd) : fd_(fd) {}
  void Write(const std::string& text);
  // The mark of an early wake that nothing else showed.
  void MarkWake();

  int fd_;
  Micros last_ = 0;   // PC time of the last command written
  Micros woke_ = -1;  // an early wake not yet marked
};

// How recordings and scripts write what they share.
std::string Milliseconds(Micros t);                         // "16.689"
std::string QuotedChar(std::uint8_t ch);                    // 'a', '\x0d'
std::string HexBytes(std::span<const std::uint8_t> bytes);  // "41 0d"

}  // namespace kestrane
