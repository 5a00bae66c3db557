#pragma once
// Runs the built game headless with a script, in a scratch directory of its
// own (removed after a passing test), and collects what it left behind. A run either ends before
// Run returns, or is started and waited for later while the test plays the other end of a line.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace kestrane::e2e {

struct GameRun {
  std::filesystem::path dir;  // the run's current directory
  int exitCode = -1;          // 128 + signal when killed
  double cpuSeconds = 0;      // user and system time the program used
  std::string stderrText;

  // A file the run wrote (or was given), read whole; empty when missing.
  std::string File(const std::string& name) const;
  bool Has(const std::string& name) const;
};

// A program started by Game::Start. Killed when dropped without Wait, so a
// failed check never leaves it running.
class RunningGame {
 public:
  RunningGame(pid_t pid, std::filesystem::path dir, std::filesystem::path stderrPath)
      : pid_(pid), dir_(std::move(dir)), stderrPath_(std::move(stderrPath)) {}
  RunningGame(RunningGame&& other) noexcept;
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;
  RunningGame& operator=(RunningGame&&) = delete;
  ~RunningGame();

  // Waits for the program to end; a program still running after `seconds`
  // is killed (exit code 128 + SIGKILL).
  GameRun Wait(int seconds = 40);
  // Waits until the program has written `text` to standard error; false
  // after `seconds`, or when it ended first.
  bool WaitForStderr(const std::string& text, int seconds = 30);
  // Sends the program a signal (SIGTERM, SIGHUP, ...).
  void Signal(int signal);

 private:
  pid_t pid_;
  std::filesystem::path dir_;
  std::filesystem::path stderrPath_;
};

class Game {
 public:
  Game();  // a new, empty directory, removed after a passing test
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  // Another program in the directory of `other`, as two BBS nodes running
  // the door from one directory; its script and standard error files are
  // named with `name` in front.
  static Game Beside(const Game& other, const std::string& name);
  // The caller's connection that a BBS hands its door: the descriptor the
  // next program started gets as its standard input and output, and as
  // descriptor 3 (for fd:3).
  void HandOver(int fd) { handOver_ = fd; }
  // Puts a file into the run's directory before it starts.
  void Put(const std::string& name, const std::string& bytes);
  // Starts `kestrane --video=none --clock=virtual --start-time=START
  // --script=script.txt ARGS` and returns at once.
  RunningGame Start(const std::string& script, const std::vector<std::string>& args = {},
                    const std::string& startTime = "12:00:00");
  // Starts kestrane with exactly `args` and returns at once; `env` changes
  // its environment (NAME to VALUE, or NAME removed when VALUE is empty).
  RunningGame Exec(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env = {});
  // Start, then Wait.
  GameRun Run(const std::string& script, const std::vector<std::string>& args = {},
              const std::string& startTime = "12:00:00");
  const std::filesystem::path& dir() const { return dir_; }

 private:
  Game(std::filesystem::path dir, std::string prefix)
      : dir_(std::move(dir)), prefix_(std::move(prefix)) {}

  std::optional<test::ScratchDir> scratch_;  // a program beside another has none
  std::filesystem::path dir_;
  std::string prefix_;  // of the script and standard error files
  int handOver_ = -1;
};

// Text of a dump-text file as 25 lines (without their line ends).
std::vector<std::string> Lines(const std::string& dump);

}  // namespace kestrane::e2e
