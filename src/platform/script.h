#pragma once
// Scripts: the automation interface. One command a line, run in order on the
// PC's clock, feeding keys and taking dumps of the screen. A recording
// (recorder.h) is a script too: beside the keys it feeds the serial ports
// with what their lines brought, the DOS file reads with what they read, and
// says how the recorded run started.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace kestrane {

class Pc;
class Line;
class ScriptLine;

class Script {
 public:
  // Parses a script; on a line that cannot be understood returns null and
  // sets `error` to a message naming the line.
  static std::unique_ptr<Script> Parse(const std::string& text, const std::string& name,
                                       std::string& error);
  ~Script();

  // Runs the commands whose time has come.
  void Run(Pc& pc);
  // PC time of the next command, or -1 when the script is done.
  Micros NextEvent() const;
  // A wait that reached `due` ended late in the recorded run: by how much
  // the clock moves on (and the command is done), else 0.
  Micros TakeLate(Micros due);
  // The at-exit dumps, taken as the program ends.
  void RunAtExit(Pc& pc);

  // How the recorded run started, where the script says so.
  std::optional<int> StartSecond() const { return start_.second; }
  const std::vector<std::string>& parameters() const { return start_.parameters; }
  // A recording's script: the host of the replay brings no keys of its own.
  bool IsRecording() const { return !start_.host.empty(); }
  // The recorded host was a browser's page (which keeps scores as they come).
  bool RecordedOnPage() const { return start_.host == "page"; }
  // The script feeds COM`port + 1` (0-based): its line is the script's.
  bool FeedsPort(int port) const { return start_.ports[static_cast<std::size_t>(port)].fed; }
  // The line of a port the script feeds.
  std::unique_ptr<Line> MakePortLine(int port);
  // The next read of DOS file `name` that the script holds: true, with
  // `found` and `bytes` as the recorded read had them; false when the script
  // holds none (the file is read).
  bool TakeFileRead(const std::string& name, bool& found, std::vector<std::uint8_t>& bytes);
  // The recorded run failed to write DOS file `name` at this moment (the
  // script has come to the moment): true once, and the write fails again.
  bool TakeFailedWrite(const std::string& name);
  // The script's own dumps and the at-exit ones, for a recording of its run
  // to take them again.
  std::vector<std::string> AtExitCommands() const;

  enum class Op {
    Wait,
    Press,
    Release,
    Text,
    DumpText,
    DumpAttr,
    DumpVram,
    Screenshot,
    Close,
    Woke,
    Late,
    Receive,
    Carrier,
    Full,
    Unwritten,
  };
  struct Action {
    Op op = Op::Wait;
    KeyCode key = 0;
    Micros delay = 0;                   // Wait, Late
    std::string file{};                 // also Unwritten: the DOS file
    std::uint8_t ch = 0;                // Text: a CP437 character the US keys lack
    LayoutText typed{};                 // Press: what the layout typed
    int port = 0;                       // Receive, Carrier, Full
    std::vector<std::uint8_t> bytes{};  // Receive; Carrier: {1} on, {0} off; Full: {1} full
  };
  struct FileRead {
    std::string name;
    bool found = false;
    std::vector<std::uint8_t> bytes;
  };
  struct Port {
    bool fed = false;
    bool awaitsCaller = false;
  };
  struct Start {
    std::optional<int> second;
    std::vector<std::string> parameters;
    std::string host;  // recorded: "window", "page" or "none"
    std::array<Port, 4> ports{};
    std::deque<FileRead> files;
  };

 private:
  std::vector<Action> actions_;
  std::vector<Action> atExit_;
  Start start_;
  std::array<ScriptLine*, 4> lines_{};
  std::vector<std::string> unwritten_;  // failed writes come to, not yet made
  std::size_t next_ = 0;
  Micros nextAt_ = 0;
};

// The dumps, also used by tests.
std::string DumpText(const Pc& pc);
std::string DumpAttr(const Pc& pc);

}  // namespace kestrane
