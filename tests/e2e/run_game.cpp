/*
 * Forks the game with a prepared command line, environment and working directory, then follows the
 * child by its process id until it is reaped. Start writes the script and adds the default options
 * before Exec, and Run is Start followed by Wait. The process id held by RunningGame stands for
 * the duty to reap: Wait, a move and the destructor each look at it or clear it, so a child is
 * collected once. Standard error goes to a file in the run's directory, which WaitForStderr polls
 * and Wait reads at the end.
 */
#include "e2e/run_game.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kestrane::e2e {

namespace {
// A file that cannot be opened inserts nothing into the stream, so the result is an empty string.
std::string ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

std::string GameRun::File(const std::string& name) const { return ReadWhole(dir / name); }
bool GameRun::Has(const std::string& name) const { return std::filesystem::exists(dir / name); }

RunningGame::RunningGame(RunningGame&& other) noexcept
    : pid_(other.pid_), dir_(std::move(other.dir_)), stderrPath_(std::move(other.stderrPath_)) {
  // Without this the moved-from object's destructor would kill the child its new owner still
  // follows.
  other.pid_ = -1;
}

RunningGame::~RunningGame() {
  // Also covers a failed fork: kill with -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

GameRun RunningGame::Wait(int seconds) {
  GameRun run;
  run.dir = dir_;
  // After an earlier Wait or a failed fork, the result keeps exit code -1 and an empty stderrText.
  if (pid_ <= 0) return run;
  int status = 0;
  rusage usage{};
  // Polled, so that a program that never ends fails the test instead of
  // hanging it.
  for (int waited = 0; ::wait4(pid_, &status, WNOHANG, &usage) == 0; waited += 10) {
    if (waited >= seconds * 1000) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      break;
    }
    ::usleep(10000);
  }
  // Once reaped, the number may be given to another process, so the destructor and Signal must not
  // use it again.
  pid_ = -1;
  run.exitCode = ExitCode(status);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.stderrText = ReadWhole(stderrPath_);
  return run;
}

bool RunningGame::WaitForStderr(const std::string& text, int seconds) {
  for (int waited = 0; waited < seconds * 1000; waited += 10) {
    if (ReadWhole(stderrPath_).find(text) != std::string::npos) return true;
    // Looked at, not reaped: Wait still collects the exit code.
    siginfo_t info{};
    const int options = WEXITED | WNOHANG | WNOWAIT;
    // With WNOHANG, si_pid stays 0 while the child still runs; any other value means it has ended.
    if (pid_ <= 0 || ::waitid(P_PID, static_cast<id_t>(pid_), &info, options) != 0 ||
        info.si_pid != 0) {
      return false;
    }
    ::usleep(10000);
  }
  return false;
}

void RunningGame::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

Game::Game() : scratch_(std::in_place) { dir_ = scratch_->path(); }

// The copy owns no scratch directory, so `other` must outlive its use. The name "b" gives
// "b-script.txt" and "b-stderr.txt".
Game Game::Beside(const Game& other, const std::string& name) {
  return Game(other.dir_, name + "-");
}

void Game::Put(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << bytes;
}

RunningGame Game::Start(const std::string& script, const std::vector<std::string>& args,
                        const std::string& startTime) {
  const std::string scriptName = prefix_ + "script.txt";
  Put(scriptName, script);
  std::vector<std::string> all = {"--video=none", "--clock=virtual", "--start-time=" + startTime,
                                  "--script=" + scriptName};
  all.insert(all.end(), args.begin(), args.end());
  return Exec(all);
}

RunningGame Game::Exec(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = {KESTRANE_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  // Built before the fork: in the child of a threaded test, changing the
  // environment could deadlock.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    // Inherited variables named in `env` are dropped here, so a new value never stands beside the
    // old one and an empty value leaves the name unset.
    if (!env.contains(var.substr(0, var.find('=')))) vars.push_back(var);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) vars.push_back(name + "=" + value);
  }
  std::vector<char*> cargv, cenv;
  // These pointers reach into the strings of `argv` and `vars`, which must stay unchanged until
  // execve.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& v : vars) cenv.push_back(v.data());
  cenv.push_back(nullptr);
  const auto errPath = dir_ / (prefix_ + "stderr.txt");
  const int handOver = handOver_;

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    (void)err;
    (void)in;
    // dup2 clears close-on-exec on the copies.
    if (handOver >= 0 && (::dup2(handOver, 0) < 0 || ::dup2(handOver, 1) < 0 ||
                          (handOver != 3 && ::dup2(handOver, 3) < 0))) {
      ::_exit(127);
    }
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  return RunningGame(pid, dir_, errPath);
}

GameRun Game::Run(const std::string& script, const std::vector<std::string>& args,
                  const std::string& startTime) {
  return Start(script, args, startTime).Wait();
}

std::vector<std::string> Lines(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  // The file's last line end adds no empty entry: "a\nb\n" gives two lines.
  return lines;
}

}  // namespace kestrane::e2e
