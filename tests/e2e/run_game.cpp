#include "e2e/run_game.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace kestrane::e2e {

namespace {
std::string ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::string GameRun::File(const std::string& name) const { return ReadWhole(dir / name); }
bool GameRun::Has(const std::string& name) const { return std::filesystem::exists(dir / name); }

Game::Game() {
  static std::atomic<int> counter{0};
  dir_ = std::filesystem::temp_directory_path() /
         ("kestrane-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void Game::Put(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << bytes;
}

GameRun Game::Run(const std::string& script, const std::vector<std::string>& args,
                  const std::string& startTime) {
  Put("script.txt", script);
  std::vector<std::string> argv = {KESTRANE_EXE, "--video=none", "--clock=virtual",
                                   "--start-time=" + startTime, "--script=script.txt"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto errPath = dir_ / "stderr.txt";

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    (void)err;
    (void)in;
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    ::execv(cargv[0], cargv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  GameRun run;
  run.dir = dir_;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.stderrText = ReadWhole(errPath);
  return run;
}

std::vector<std::string> Lines(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace kestrane::e2e
