#pragma once
// Runs the built game headless on the virtual clock with a script, in a fresh
// directory of its own, and collects what it left behind.
#include <filesystem>
#include <string>
#include <vector>

namespace kestrane::e2e {

struct GameRun {
  std::filesystem::path dir;  // the run's current directory
  int exitCode = -1;
  std::string stderrText;

  // A file the run wrote (or was given), read whole; empty when missing.
  std::string File(const std::string& name) const;
  bool Has(const std::string& name) const;
};

class Game {
 public:
  Game();  // a new, empty directory
  // Puts a file into the run's directory before it starts.
  void Put(const std::string& name, const std::string& bytes);
  // Runs `kestrane --video=none --clock=virtual --start-time=START --script=script.txt ARGS`.
  GameRun Run(const std::string& script, const std::vector<std::string>& args = {},
              const std::string& startTime = "12:00:00");
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Text of a dump-text file as 25 lines (without their line ends).
std::vector<std::string> Lines(const std::string& dump);

}  // namespace kestrane::e2e
