// -C DIR / --directory=DIR: the directory the game keeps its files in, made
// when missing and entered before anything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "support/files.h"

namespace kestrane::e2e {
namespace {

namespace fs = std::filesystem;

// Leaves the menu at once; the score file is written on the way out.
const std::string kQuit = "wait 300\ntap Esc\n";

// The script given in full, for a directory that does not exist yet.
std::string ScriptOption(Game& game) {
  game.Put("quit.txt", kQuit);
  return "--script=" + (game.dir() / "quit.txt").string();
}

// Sets an environment variable (or unsets it) for one test, and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Directory, IsMadeWithItsParentsForThePlayerAlone) {
  Game game;
  const GameRun run = game.Run("", {"-C", "a/b/c", ScriptOption(game)});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(run.File("a/b/c/KESTRANE.SCO").size(), 462u);
  EXPECT_FALSE(run.Has("KESTRANE.SCO"));
  for (const char* made : {"a", "a/b", "a/b/c"}) {
    EXPECT_EQ(fs::status(game.dir() / made).permissions(), fs::perms::owner_all) << made;
  }
}

// As with make -C, every relative name is found in DIR: the script, the
// settings file, the files the script writes.
TEST(Directory, RelativeNamesAreFoundInIt) {
  Game game;
  fs::create_directory(game.dir() / "play");
  game.Put("play/script.txt", "wait 300\ntap F5\nwait 300\ndump-text menu.txt\ntap Esc\n");
  // The script of the directory the program was started in would stop it.
  const GameRun run = game.Run("no such command\n", {"--directory=play", "my.set"});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  EXPECT_EQ(run.File("play/my.set"), test::DefaultSettingsFile());
  EXPECT_TRUE(run.Has("play/menu.txt"));
  EXPECT_TRUE(run.Has("play/KESTRANE.SCO"));
  for (const char* name : {"my.set", "menu.txt", "KESTRANE.SCO"})
    EXPECT_FALSE(run.Has(name)) << name;
}

// The desktop entry's form: "~" reaches the program unexpanded.
TEST(Directory, TildeIsTheHomeAndItsDataShareTheXdgDataHome) {
  struct Case {
    std::optional<std::string> dataHome;  // relative to the run's directory
    std::string made;
  };
  const Case cases[] = {
      {std::nullopt, "home/.local/share/kestrane"},
      {"xdg", "xdg/kestrane"},
  };
  for (const Case& c : cases) {
    Game game;
    const ScopedEnv home("HOME", (game.dir() / "home").string());
    const ScopedEnv dataHome(
        "XDG_DATA_HOME",
        c.dataHome ? std::optional((game.dir() / *c.dataHome).string()) : std::nullopt);
    const GameRun run = game.Run("", {"--directory=~/.local/share/kestrane", ScriptOption(game)});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.File(c.made + "/KESTRANE.SCO").size(), 462u) << c.made;
  }
}

TEST(Directory, OneThatCannotBeMadeOrEnteredEndsWithTwoNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"-C", "file"}, "directory file:"},
      {{"--directory=file/sub"}, "directory file/sub:"},
      // Where a dangling link points nothing can be made.
      {{"--directory=link/sub"}, "make directory link/sub:"},
      {{"--directory="}, "--directory need a directory"},
      {{"-C"}, "-C and --directory need a directory"},
  };
  for (const Case& c : cases) {
    Game game;
    game.Put("file", "not a directory");
    fs::create_symlink("nowhere/deeper", game.dir() / "link");
    const GameRun run = game.Run(kQuit, c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args.front();
    EXPECT_NE(run.stderrText.find(c.named), std::string::npos) << run.stderrText;
    EXPECT_FALSE(run.Has("KESTRANE.SCO")) << c.args.front();
  }
}

}  // namespace
}  // namespace kestrane::e2e
