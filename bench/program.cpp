// Whole-program figures: start-up to a drawn menu, the cost of an idle menu on
// the real clock (also with a peer flooding the line), virtual-clock speed,
// resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flooder.h"

namespace {

struct Usage {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double maxRssMb = 0;
};

// Runs the game in a scratch directory with a script and the given options.
Usage RunGame(const std::string& script, std::vector<std::string> args) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kestrane-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "script.txt") << script;
  args.insert(args.begin(), KESTRANE_EXE);
  args.push_back("--script=script.txt");

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (!std::freopen("/dev/null", "w", stderr)) ::_exit(127);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  Usage u;
  u.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  u.maxRssMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(dir);
  return u;
}

const std::vector<std::string> kHeadlessVirtual = {"--video=none", "--clock=virtual"};

// Start the program, draw the menu, quit at once.
void BM_StartupToMenu(benchmark::State& state) {
  Usage u;
  for (auto _ : state) {
    u = RunGame("tap Esc\n", kHeadlessVirtual);
    state.SetIterationTime(u.wallSeconds);
  }
  state.counters["rss_MB"] = u.maxRssMb;
}
BENCHMARK(BM_StartupToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Ten minutes of program time in the menu on the virtual clock.
void BM_VirtualTenMinutes(benchmark::State& state) {
  std::string script;
  for (int i = 0; i < 12; ++i) script += "wait 50000\ntap Down\n";  // keeps the idle time-out away
  script += "tap Esc\n";
  for (auto _ : state) {
    const Usage u = RunGame(script, kHeadlessVirtual);
    state.SetIterationTime(u.wallSeconds);
  }
}
BENCHMARK(BM_VirtualTenMinutes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// An idle menu on the real clock for 10 s: the share of one core it uses,
// less what starting and quitting cost (measured by a run that quits at once).
void IdleMenu(benchmark::State& state, const std::vector<std::string>& args) {
  Usage idle, quick;
  for (auto _ : state) {
    quick = RunGame("tap Esc\n", args);
    idle = RunGame("wait 10000\ntap Esc\n", args);
    state.SetIterationTime(idle.wallSeconds);
  }
  state.counters["cpu_percent"] =
      100.0 * (idle.cpuSeconds - quick.cpuSeconds) / (idle.wallSeconds - quick.wallSeconds);
  state.counters["startup_cpu_ms"] = 1000.0 * quick.cpuSeconds;
  state.counters["rss_MB"] = idle.maxRssMb;
}

void BM_IdleMenuHeadless(benchmark::State& state) { IdleMenu(state, {"--video=none"}); }
BENCHMARK(BM_IdleMenuHeadless)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The idle menu while a peer floods the line (at the UART's 9600 baud).
void BM_FloodedMenuHeadless(benchmark::State& state) {
  const kestrane::Flooder flooder;
  IdleMenu(state, {"--video=none", "--com1=" + flooder.DialLine()});
}
BENCHMARK(BM_FloodedMenuHeadless)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The idle menu on a telnet line whose peer sends nothing but IAC NOP: no
// data byte, so only the line's read allowance holds it back.
void BM_TelnetNopFloodedMenuHeadless(benchmark::State& state) {
  const kestrane::Flooder flooder("\xFF\xF1");
  IdleMenu(state, {"--video=none", "--com1=" + flooder.DialLine() + ",telnet"});
}
BENCHMARK(BM_TelnetNopFloodedMenuHeadless)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The window needs a display: run under Xvfb (`xvfb-run bench_program`).
void BM_IdleMenuWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (run under xvfb-run)");
    return;
  }
  IdleMenu(state, {"--video=sdl"});
}
BENCHMARK(BM_IdleMenuWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
