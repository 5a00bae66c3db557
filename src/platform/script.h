#pragma once
// Scripts: the automation interface. One command a line, run in order on the
// PC's clock, feeding keys and taking dumps of the screen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace kestrane {

class Pc;

class Script {
 public:
  // Parses a script; on a line that cannot be understood returns null and
  // sets `error` to a message naming the line.
  static std::unique_ptr<Script> Parse(const std::string& text, const std::string& name,
                                       std::string& error);

  // Runs the commands whose time has come.
  void Run(Pc& pc);
  // PC time of the next command, or -1 when the script is done.
  Micros NextEvent() const;
  // The at-exit dumps, taken as the program ends.
  void RunAtExit(Pc& pc);

  enum class Op { Wait, Press, Release, Text, DumpText, DumpAttr, DumpVram, Screenshot, Close };
  struct Action {
    Op op;
    KeyCode key = 0;
    Micros delay = 0;  // Wait
    std::string file;
    std::uint8_t ch = 0;  // Text: a CP437 character the US keys lack
  };

 private:
  std::vector<Action> actions_;
  std::vector<Action> atExit_;
  std::size_t next_ = 0;
  Micros nextAt_ = 0;
};

// The dumps, also used by tests.
std::string DumpText(const Pc& pc);
std::string DumpAttr(const Pc& pc);

}  // namespace kestrane
