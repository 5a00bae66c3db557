// What a -C / --directory value stands for.
#include "platform/directory.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(ResolveDirectory, TildeIsTheHomeAndItsDataShareTheXdgDataHome) {
  struct Case {
    const char* dir;
    const char* dataHome;
    const char* resolved;
  };
  const Case cases[] = {
      {"games/kestrane", "/xdg", "games/kestrane"},
      {"/srv/kestrane", "/xdg", "/srv/kestrane"},
      {"~", "", "/home/ann"},
      {"~/", "", "/home/ann/"},
      {"~/games", "/xdg", "/home/ann/games"},
      {"~/.local/share/kestrane", "", "/home/ann/.local/share/kestrane"},
      {"~/.local/share/kestrane", "/xdg", "/xdg/kestrane"},
      {"~/.local/share", "/xdg", "/xdg"},
      // The XDG rules ignore a relative value.
      {"~/.local/share/kestrane", "xdg", "/home/ann/.local/share/kestrane"},
      // Only whole names match.
      {"~/.local/shared", "/xdg", "/home/ann/.local/shared"},
      {"~ann/games", "/xdg", "~ann/games"},
      {"./~/games", "/xdg", "./~/games"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDirectory(c.dir, "/home/ann", c.dataHome), c.resolved)
        << c.dir << " " << c.dataHome;
  }
}

}  // namespace
}  // namespace kestrane
