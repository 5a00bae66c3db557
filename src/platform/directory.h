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

}  // namespace kestrane
