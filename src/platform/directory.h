#pragma once
// The directory the game keeps its files in (`-C DIR`, `--directory=DIR`):
// made when missing and entered before anything else, as `make -C` does.
#include <string>
#include <string_view>

namespace kestrane {

// The path `dir` stands for. A desktop launcher passes "~" unexpanded, so a
// leading "~/" (or "~" alone) is the home directory `home`, and a leading
// "~/.local/share", the default of the XDG data home, is `dataHome` instead
// when that is an absolute path (the XDG base-directory rules ignore any
// other value). Anything else is returned unchanged.
std::string ResolveDirectory(std::string_view dir, std::string_view home,
                             std::string_view dataHome);

// Resolves `dir` with $HOME (or the user's passwd entry) and $XDG_DATA_HOME,
// creates it and its missing parents with mode 0700 (the XDG rules' mode:
// the settings and scores are the player's own), and makes it the current
// directory. False with `error` naming the directory that could not be made
// or entered, and why.
bool EnterDirectory(std::string_view dir, std::string& error);

// The pictures directory that the XDG user-dirs file's text `userDirs`
// names (XDG_PICTURES_DIR="$HOME/..." or "/..."), resolved with the home
// directory `home`; empty when the text names none, or names the home itself
// (the user-dirs way of having no such directory).
std::string PicturesDirectory(std::string_view userDirs, std::string_view home);

// Where the window's screenshots go: the desktop's pictures directory (from
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs) when it is
// a directory, else the home directory, else the current directory ("").
std::string ScreenshotDirectory();

}  // namespace kestrane
