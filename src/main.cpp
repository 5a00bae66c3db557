// Kestrane: builds the emulated PC and its host from the command line, wires
// the serial ports, and runs the shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <cstdlib>
#endif
#include "platform/directory.h"
#include "platform/headless.h"
#include "platform/host/window.h"
#include "platform/line/make_line.h"
#include "platform/options.h"
#include "platform/pc.h"
#include "platform/recorder.h"
#include "platform/recording_line.h"
#include "platform/regular_file.h"
#include "platform/script.h"
#include "platform/wav_writer.h"
#include "shell/shell.h"

namespace {

using namespace kestrane;

constexpr int kWavRate = 44100;

void OnSignal(int) { NoteQuitSignal(); }

// Longer than any script written by hand, or recorded (a duel records about
// a megabyte in ten minutes, so this holds five hours of one); a longer file
// is taken for a mistake rather than read into memory.
constexpr std::size_t kMaxScriptBytes = 32 << 20;

// The whole of a script file. Regular files only, opened without waiting: a
// FIFO would hold the start-up, a device like /dev/zero never ends.
bool ReadScript(const std::string& name, std::string& text, std::string& error) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  const Fd fd = OpenRegular(name, O_RDONLY);
  if (!fd.valid()) {
    error = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (text.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
      error = "longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, not a script";
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

// The script named on the command line, parsed; false (said on standard
// error) when it cannot be read or understood.
bool LoadScript(const std::string& name, std::unique_ptr<Script>& script) {
  std::string text, error;
  if (!ReadScript(name, text, error)) {
    std::cerr << "kestrane: cannot read script " << name << ": " << error << "\n";
    return false;
  }
  script = Script::Parse(text, name, error);
  if (!script) {
    std::cerr << "kestrane: " << error << "\n";
    return false;
  }
  return true;
}

int LocalSecondOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// What a script says of the start that the command line says too: a message,
// or "" when they do not meet.
std::string StartConflict(const Options& opt, const Script& script) {
  if (opt.startSecond && script.StartSecond()) return "--start-time and the script's start-time";
  if (!opt.params.empty() && !script.parameters().empty())
    return "a settings file and the script's parameter";
  for (int i = 0; i < 4; ++i) {
    if (script.FeedsPort(i) && opt.lines[static_cast<std::size_t>(i)] != "none")
      return "--com" + std::to_string(i + 1) + " and the script's com" + std::to_string(i + 1);
  }
  return "";
}

std::string TimeOfDayText(int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

// The host a recording names.
const char* HostName(const Options& opt) {
#ifdef __EMSCRIPTEN__
  (void)opt;
  return "page";
#else
  return opt.video == Options::Video::Window ? "window" : "none";
#endif
}

// Builds the PC, its lines, recording and host from `opt` and runs the shell;
// the program's exit code.
int Run(const Options& opt) {
  if (!opt.directory.empty()) {
    std::string error;
    if (!EnterDirectory(opt.directory, error)) {
      std::cerr << "kestrane: " << error << "\n";
      return 2;
    }
  }

  std::unique_ptr<Script> script;
  if (!opt.script.empty() && !LoadScript(opt.script, script)) return 2;
  if (script) {
    if (const std::string both = StartConflict(opt, *script); !both.empty()) {
      std::cerr << "kestrane: " << both << " both say how the run starts\n";
      return 2;
    }
  }

  const bool virtualClock = opt.clock == Clock::Kind::Virtual;
  const int startSecond = opt.startSecond                   ? *opt.startSecond
                          : script && script->StartSecond() ? *script->StartSecond()
                          : virtualClock                    ? 12 * 3600
                                                            : LocalSecondOfDay();
  const std::vector<std::string>& params =
      script && !script->parameters().empty() ? script->parameters() : opt.params;

  // Made before the PC, whose lines write to it, and so outlives them.
  std::unique_ptr<Recorder> recorder;
  if (!opt.record.empty()) {
    std::string error;
    recorder = Recorder::Create(opt.record, error);
    if (!recorder) {
      std::cerr << "kestrane: --record: cannot write " << opt.record << ": " << error << "\n";
      return 2;
    }
    recorder->Note(std::string("recorded ") + HostName(opt));
    recorder->Note("start-time " + TimeOfDayText(startSecond));
    for (const std::string& param : params) recorder->Note("parameter " + param);
    if (script) {
      for (const std::string& dump : script->AtExitCommands()) recorder->Note("at-exit " + dump);
    }
  }

  Pc pc(opt.clock, startSecond);
  for (int i = 0; i < 4; ++i) {
    const std::string& wiring = opt.lines[static_cast<std::size_t>(i)];
    const bool fed = script && script->FeedsPort(i);
    std::unique_ptr<Line> line;
    if (fed) {
      line = script->MakePortLine(i);
    } else {
      std::string error;
      line = MakeLine(wiring, error);
      if (!line) {
        std::cerr << "kestrane: --com" << (i + 1) << "=" << wiring << ": " << error << "\n";
        return 2;
      }
    }
    if (recorder && (fed || wiring != "none")) {
      recorder->Note("com" + std::to_string(i + 1) + " wired " + (fed ? "the script" : wiring));
      line = MakeRecordingLine(std::move(line), i, pc, *recorder);
    }
    pc.com(i).Attach(std::move(line));
  }

  std::unique_ptr<WavWriter> wav;
  if (!opt.wav.empty()) {
    wav = std::make_unique<WavWriter>(opt.wav, kWavRate);
    if (!wav->ok()) {
      std::cerr << "kestrane: --wav: cannot write " << opt.wav << "\n";
      return 2;
    }
    pc.speaker().AddListener(wav.get());
  }

  std::unique_ptr<Host> host;
  if (opt.video == Options::Video::Window) {
    std::string error;
    host = OpenWindow(pc, opt.scale, error);
    if (!host && error == kNoDisplay) {
      std::cerr << "kestrane: " << error << "\n";
      return 2;
    }
    if (!host) {
      std::cerr << "kestrane: cannot open the window: " << error << "\n"
                << "  (run with --video=none for a headless run)\n";
      return 2;
    }
  }
  pc.SetHost(host.get());
  pc.SetScript(std::move(script));
  pc.SetRecorder(recorder.get());
  pc.SetCommandLine(params);

  const int code = RunShell(pc);
  if (wav) wav->Finish(pc.Now());
#ifdef __EMSCRIPTEN__
  // Once main has yielded to the browser, what it returns goes nowhere.
  std::exit(code);
#endif
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a quit asked for before the PC is built is noted, and
  // the shell's first poll point then ends the run in order.
  for (const int quit : kQuitSignals) std::signal(quit, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  const auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), LineUsage());
  if (const auto* end = std::get_if<OptionsExit>(&parsed)) {
    (end->code == 0 ? std::cout : std::cerr) << end->text;
    return end->code;
  }
  return Run(std::get<Options>(parsed));
}
