// Kestrane: parses the command line, builds the emulated PC and its host,
// wires the serial ports, and runs the shell.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <cstdlib>
#endif
#include "platform/directory.h"
#include "platform/host/window.h"
#include "platform/line/make_line.h"
#include "platform/pc.h"
#include "platform/script.h"
#include "platform/version.h"
#include "platform/wav_writer.h"
#include "shell/shell.h"

namespace {

using namespace kestrane;

constexpr int kWavRate = 44100;

// The host that shows the game: a window, or in a browser the page (where
// nothing could run headless: a page that never yields freezes).
#ifdef __EMSCRIPTEN__
#define KESTRANE_VIDEO "web"
#define KESTRANE_VIDEO_CHOICE "  --video=web             host: the page (the only one in a browser)\n"
#else
#define KESTRANE_VIDEO "sdl"
#define KESTRANE_VIDEO_CHOICE "  --video=sdl|none        host; none is headless (default sdl)\n"
#endif

constexpr const char* kUsage =
    "Usage: kestrane [OPTIONS] [SETTINGS-FILE]\n"
    KESTRANE_VIDEO_CHOICE
    "  --clock=real|virtual    default real (virtual is for scripted runs)\n"
    "  --start-time=HH:MM:SS   time of day at start on the virtual clock (default 12:00:00)\n"
    "  --script=FILE           feed input from a script\n"
    "  --com1=LINE ... --com4=LINE   what each serial port is wired to (default none):\n"
    "                          none, tcp:HOST:PORT, listen:[ADDR:]PORT, modem[:PORT] (a Hayes\n"
    "                          modem: ATD HOST:PORT dials, callers ring on PORT), pty,\n"
    "                          tty:/dev/..., stdio, fd:N; add ,telnet to a TCP line to speak\n"
    "                          telnet\n"
    "  --wav=FILE              also record the speaker to a WAV file\n"
    "  -C DIR, --directory=DIR first change to DIR, made if missing: the settings and\n"
    "                          score files are kept there, and relative names (the\n"
    "                          settings file, --script, --wav, tty:) are found there;\n"
    "                          a leading ~/ is the home directory and ~/.local/share\n"
    "                          the XDG data home ($XDG_DATA_HOME when set)\n"
    "  --help, --version\n";

struct Options {
  std::string video = KESTRANE_VIDEO;
  std::string clock = "real";
  int startSecond = -1;
  std::string script;
  std::string wav;
  std::string directory;
  std::string lines[4] = {"none", "none", "none", "none"};
  std::vector<std::string> params;
};

void OnSignal(int) { NoteQuitSignal(); }

int Usage(const std::string& message) {
  std::cerr << "kestrane: " << message << "\n" << kUsage;
  return 2;
}

// "--name=value" gives value.
bool OptionValue(const std::string& arg, const std::string& name, std::string& value) {
  if (arg.rfind(name + "=", 0) != 0) return false;
  value = arg.substr(name.size() + 1);
  return true;
}

bool ParseTime(const std::string& text, int& seconds) {
  int h = 0, m = 0, s = 0;
  char c1 = 0, c2 = 0, extra = 0;
  std::istringstream in(text);
  if (!(in >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || (in >> extra)) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  seconds = h * 3600 + m * 60 + s;
  return true;
}

// The whole of a script file. stdio, not a stream: reading a directory must
// fail, and a stream buffer takes it for an empty file.
bool ReadScript(const std::string& name, std::string& text, std::string& error) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  char chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool ok = std::ferror(f) == 0;
  if (!ok) error = std::strerror(errno);
  std::fclose(f);
  return ok;
}

int LocalSecondOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "kestrane " KESTRANE_VERSION " (game edition " << kProgramVersion << ")\n";
      return 0;
    } else if (OptionValue(arg, "--video", v)) {
#ifdef __EMSCRIPTEN__
      if (v != KESTRANE_VIDEO) return Usage("--video must be " KESTRANE_VIDEO);
#else
      if (v != "sdl" && v != "none") return Usage("--video must be sdl or none");
#endif
      opt.video = v;
    } else if (OptionValue(arg, "--clock", v)) {
      if (v != "real" && v != "virtual") return Usage("--clock must be real or virtual");
      opt.clock = v;
    } else if (OptionValue(arg, "--start-time", v)) {
      if (!ParseTime(v, opt.startSecond)) return Usage("--start-time must be HH:MM:SS");
    } else if (OptionValue(arg, "--script", v)) {
      opt.script = v;
    } else if (OptionValue(arg, "--wav", v)) {
      opt.wav = v;
    } else if (OptionValue(arg, "--directory", v) || arg == "-C") {
      if (arg == "-C") v = ++i < argc ? argv[i] : "";
      if (v.empty()) return Usage("-C and --directory need a directory");
      opt.directory = v;
    } else if (arg.size() > 7 && arg.rfind("--com", 0) == 0 && arg[5] >= '1' && arg[5] <= '4' &&
               arg[6] == '=') {
      opt.lines[arg[5] - '1'] = arg.substr(7);
    } else if (arg.rfind("--", 0) == 0) {
      return Usage("unknown option " + arg);
    } else {
      opt.params.push_back(arg);
    }
  }

  if (!opt.directory.empty()) {
    std::string error;
    if (!EnterDirectory(opt.directory, error)) {
      std::cerr << "kestrane: " << error << "\n";
      return 2;
    }
  }

  const bool virtualClock = opt.clock == "virtual";
  if (opt.startSecond < 0) opt.startSecond = virtualClock ? 12 * 3600 : LocalSecondOfDay();

  std::unique_ptr<Script> script;
  if (!opt.script.empty()) {
    std::string text, error;
    if (!ReadScript(opt.script, text, error)) {
      std::cerr << "kestrane: cannot read script " << opt.script << ": " << error << "\n";
      return 2;
    }
    script = Script::Parse(text, opt.script, error);
    if (!script) {
      std::cerr << "kestrane: " << error << "\n";
      return 2;
    }
  }

  Pc pc(virtualClock ? Clock::Kind::Virtual : Clock::Kind::Real, opt.startSecond);
  for (int i = 0; i < 4; ++i) {
    std::string error;
    auto line = MakeLine(opt.lines[i], error);
    if (!line) {
      std::cerr << "kestrane: --com" << (i + 1) << "=" << opt.lines[i] << ": " << error << "\n";
      return 2;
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
  if (opt.video == KESTRANE_VIDEO) {
    std::string error;
    host = OpenWindow(pc, error);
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
  pc.SetCommandLine(opt.params);

  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  const int code = RunShell(pc);
  if (wav) wav->Finish(pc.Now());
#ifdef __EMSCRIPTEN__
  // Once main has yielded to the browser, what it returns goes nowhere.
  std::exit(code);
#endif
  return code;
}
