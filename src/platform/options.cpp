#include "platform/options.h"

#include <sstream>

#include "platform/version.h"

namespace kestrane {

namespace {

// The host that shows the game: a window, or in a browser the page (where
// nothing could run headless: a page that never yields freezes).
#ifdef __EMSCRIPTEN__
#define KESTRANE_WINDOW "web"
#else
#define KESTRANE_WINDOW "sdl"
#endif

#ifdef __EMSCRIPTEN__
// In a browser the options come from the page's address, and only those a
// page can use are offered: no other host, no line but a WebSocket, no
// files outside the browser's storage.
constexpr const char* kUsage =
    "Usage: kestrane.html?OPTION=VALUE&OPTION=VALUE...\n"
    "  com1=LINE ... com4=LINE what each serial port is wired to (default none; LINE\n"
    "                          below, its tcp: and exchange: lines are WebSockets)\n"
    "  script=FILE             feed input from a script served beside the page\n"
    "  settings=FILE           the settings file (default KESTRANE.SET)\n"
    "  clock=real|virtual      default real (virtual is for scripted runs)\n"
    "  start-time=HH:MM:SS     time of day at start on the virtual clock (default 12:00:00)\n"
    "  record=NAME             record the game in the browser's storage, to download\n"
    "  help, version\n";
#else
constexpr const char* kUsage =
    "Usage: kestrane [OPTIONS] [SETTINGS-FILE]\n"
    "  --video=sdl|none        host; none is headless (default sdl)\n"
    "  --clock=real|virtual    default real (virtual is for scripted runs)\n"
    "  --start-time=HH:MM:SS   time of day at start on the virtual clock (default 12:00:00)\n"
    "  --script=FILE           feed input from a script\n"
    "  --com1=LINE ... --com4=LINE   what each serial port is wired to (default none;\n"
    "                          LINE below)\n"
    "  --wav=FILE              also record the speaker to a WAV file\n"
    "  --record=FILE           record the game (keys, what the lines brought, as they\n"
    "                          came) as a script that plays it again:\n"
    "                          --clock=virtual --video=none --script=FILE\n"
    "  --scale=fit|whole       the window's picture: fit fills the window at 4:3, sharp\n"
    "                          (default); whole keeps whole-number multiples of the\n"
    "                          pixels, with black borders\n"
    "  -C DIR, --directory=DIR first change to DIR, made if missing: the settings and\n"
    "                          score files are kept there, and relative names (the\n"
    "                          settings file, --script, --wav, --record, tty:) are\n"
    "                          found there; a leading ~/ is the home directory, and\n"
    "                          ~/.local/share is $XDG_DATA_HOME when that is set\n"
    "  -h, --help, --version\n"
    "  --                      ends the options: what follows is the settings file\n";
#endif

// The program's release, and the game's edition that peers exchange.
constexpr auto kVersionText =
    Join("kestrane ", KESTRANE_VERSION, " (game edition ", kProgramVersion, ")\n");

// "--name=value" gives value.
bool OptionValue(const std::string& arg, const std::string& name, std::string& value) {
  if (arg.rfind(name + "=", 0) != 0) return false;
  value = arg.substr(name.size() + 1);
  return true;
}

// 1 to 4 for "--comN=LINE" with a LINE, else 0.
int ComPort(const std::string& arg) {
  const bool com = arg.size() > 7 && arg.rfind("--com", 0) == 0 && arg[5] >= '1' && arg[5] <= '4' &&
                   arg[6] == '=';
  return com ? arg[5] - '0' : 0;
}

// The name of an option that takes a value when `arg` is that name alone or
// with nothing after its '=' (--directory= has a message of its own).
const char* ValueMissing(const std::string& arg) {
  static constexpr const char* kValued[] = {"--video",  "--clock", "--start-time", "--scale",
                                            "--script", "--wav",   "--directory",  "--com1",
                                            "--com2",   "--com3",  "--com4",       "--record"};
  for (const char* name : kValued) {
    const std::string n = name;
    if (arg == n || (arg == n + "=" && n != "--directory")) return name;
  }
  return nullptr;
}

#ifdef __EMSCRIPTEN__
// The native options a page has no use for: its speaker is not recorded, its
// files are the browser's storage, and its canvas scales the picture itself.
const char* NotInBrowser(const std::string& arg) {
  static constexpr const char* kNative[] = {"--wav", "--directory", "--scale"};
  for (const char* name : kNative) {
    const std::string n = name;
    if (arg == n || arg.rfind(n + "=", 0) == 0) return name;
  }
  return nullptr;
}
#endif

}  // namespace

bool ParseTimeOfDay(const std::string& text, int& seconds) {
  int h = 0, m = 0, s = 0;
  char c1 = 0, c2 = 0, extra = 0;
  std::istringstream in(text);
  if (!(in >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || (in >> extra)) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  seconds = h * 3600 + m * 60 + s;
  return true;
}

std::variant<Options, OptionsExit> ParseOptions(const std::vector<std::string>& args,
                                                std::string_view lines) {
  const std::string usageText = kUsage + std::string(lines);
  const auto refuse = [&](const std::string& message) {
    return OptionsExit{2, "kestrane: " + message + "\n" + usageText};
  };
  Options opt;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string v;
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      opt.params.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      return OptionsExit{0, usageText};
    } else if (arg == "--version") {
      return OptionsExit{0, std::string(kVersionText.view())};
#ifdef __EMSCRIPTEN__
    } else if (const char* browserless = NotInBrowser(arg)) {
      return refuse(std::string(browserless) + " cannot be used in a browser");
#endif
    } else if (const char* name = ValueMissing(arg)) {
      return refuse(std::string(name) + " needs a value: " + name + "=...");
    } else if (OptionValue(arg, "--video", v)) {
#ifdef __EMSCRIPTEN__
      if (v != KESTRANE_WINDOW) return refuse("--video must be " KESTRANE_WINDOW);
#else
      if (v != "sdl" && v != "none") return refuse("--video must be sdl or none");
#endif
      opt.video = v == KESTRANE_WINDOW ? Options::Video::Window : Options::Video::None;
    } else if (OptionValue(arg, "--clock", v)) {
      if (v != "real" && v != "virtual") return refuse("--clock must be real or virtual");
      opt.clock = v == "real" ? Clock::Kind::Real : Clock::Kind::Virtual;
    } else if (OptionValue(arg, "--start-time", v)) {
      int second = 0;
      if (!ParseTimeOfDay(v, second)) return refuse("--start-time must be HH:MM:SS");
      opt.startSecond = second;
    } else if (OptionValue(arg, "--scale", v)) {
      if (v != "fit" && v != "whole") return refuse("--scale must be fit or whole");
      opt.scale = v == "fit" ? Options::Scale::Fit : Options::Scale::Whole;
    } else if (OptionValue(arg, "--script", v)) {
      opt.script = v;
    } else if (OptionValue(arg, "--wav", v)) {
      opt.wav = v;
    } else if (OptionValue(arg, "--record", v)) {
      opt.record = v;
    } else if (OptionValue(arg, "--directory", v) || arg == "-C") {
      if (arg == "-C") v = ++i < args.size() ? args[i] : "";
      if (v.empty()) return refuse("-C and --directory need a directory");
      opt.directory = v;
    } else if (const int port = ComPort(arg)) {
      opt.lines[static_cast<std::size_t>(port - 1)] = arg.substr(7);
    } else {
      return refuse("unknown option " + arg);
    }
  }
#ifdef __EMSCRIPTEN__
  // Time on the virtual clock jumps whenever the program waits: a player's
  // page would race through every screen and end at once.
  if (opt.clock == Clock::Kind::Virtual && opt.script.empty())
    return refuse(
        "--clock=virtual runs a script's time: name one (script=FILE) in the page's address");
#endif
  return opt;
}

}  // namespace kestrane
