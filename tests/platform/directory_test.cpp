// What a -C / --directory value stands for.
#include "platform/directory.h"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

// The home and the data home are arguments, so the results do not depend on who runs the test. A
// tilde counts only at the start, alone or before a slash. With an absolute data home,
// ~/.local/share is replaced as a whole: ~/.local/share/kestrane and /xdg give /xdg/kestrane.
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

// The first argument is the text of the file, not its path, so no file is needed.
TEST(PicturesDirectory, TheUserDirsFileNamesIt) {
  struct Case {
    const char* userDirs;
    const char* pictures;
  };
  // The last assignment wins, as A followed by B shows. Leading blanks and a missing final newline
  // are accepted, a trailing slash is dropped, and an escaped quote inside the value loses its
  // backslash. Where no usable directory is named, the result is empty.
  const Case cases[] = {
      {"", ""},
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       "/home/ann/Bilder"},
      {"  XDG_PICTURES_DIR=\"/srv/shots/\"", "/srv/shots"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "/home/ann/My \"Shots\""},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},
      // The home itself is the file's way of saying there is none.
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", ""},
      // Neither under the home nor absolute, unquoted, unfinished, commented.
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", ""},
      {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturesDirectory(c.userDirs, "/home/ann"), c.pictures) << c.userDirs;
  }
}

}  // namespace
}  // namespace kestrane
