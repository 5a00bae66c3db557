/*
 * Turns a directory setting into a real path and makes it the working directory, and picks a
 * folder for screenshots. The two resolving functions work purely on the strings they are given;
 * their callers fetch the environment, the home directory and the settings file and pass them in.
 * Entering tries the directory as it stands first and creates it only when the system reports it
 * missing.
 */
#include "platform/directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kestrane {

namespace {

constexpr std::string_view kDataHomeDefault = "~/.local/share";

// True when `dir` is `prefix` or starts with `prefix` and a slash.
bool StartsWithComponents(std::string_view dir, std::string_view prefix) {
  // The slash test keeps "~/.local/shared" from matching "~/.local/share", and "~name" from
  // matching "~"; the size test before it stops the index running past the end.
  return dir.starts_with(prefix) && (dir.size() == prefix.size() || dir[prefix.size()] == '/');
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// Reads errno, so call it straight after the failed system call, before anything else can change
// it.
std::string Failure(const char* what, const std::string& path) {
  return std::string("cannot ") + what + " directory " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string ResolveDirectory(std::string_view dir, std::string_view home,
                             std::string_view dataHome) {
  // A data home that is not absolute is ignored, and the "~" rule below then applies. With "/d",
  // "~/.local/share/x" becomes "/d/x".
  if (StartsWithComponents(dir, kDataHomeDefault) && dataHome.starts_with('/')) {
    return std::string(dataHome) + std::string(dir.substr(kDataHomeDefault.size()));
  }
  if (StartsWithComponents(dir, "~")) return std::string(home) + std::string(dir.substr(1));
  return std::string(dir);
}

std::string PicturesDirectory(std::string_view userDirs, std::string_view home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  constexpr std::string_view kHome = "$HOME";
  std::string found;
  std::istringstream lines{std::string(userDirs)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view rest = line;
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with(kKey)) continue;
    rest.remove_prefix(kKey.size());
    std::string path;
    if (rest.starts_with(kHome)) {
      path = home;
      rest.remove_prefix(kHome.size());
    } else if (!rest.starts_with('/')) {
      continue;  // neither relative to the home nor absolute: ignored
    }
    // Up to the closing quote; a backslash takes the next character as it is.
    bool closed = false;
    for (std::size_t i = 0; i < rest.size() && !closed; ++i) {
      if (rest[i] == '"') {
        closed = true;
      } else {
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        path += rest[i];
      }
    }
    if (closed) found = path;  // the last one counts, as for the shell
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  // Both sides lose their trailing slashes, so an entry of "$HOME/" still equals the home and
  // yields an empty result, the same as no entry.
  std::string_view bareHome = home;
  while (bareHome.size() > 1 && bareHome.back() == '/') bareHome.remove_suffix(1);
  return found == bareHome ? std::string() : found;
}

std::string ScreenshotDirectory() {
  const std::string home = HomeDirectory();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string configHome =
      config && config[0] == '/' ? std::string(config) : home + "/.config";
  std::ostringstream text;
  if (std::ifstream file(configHome + "/user-dirs.dirs"); file) text << file.rdbuf();
  struct stat st {};
  // An empty or missing pictures directory falls through to the home; an empty result means
  // neither is a directory.
  for (const std::string& dir : {PicturesDirectory(text.str(), home), home}) {
    if (!dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  }
  return {};
}

bool EnterDirectory(std::string_view dir, std::string& error) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string path = ResolveDirectory(dir, HomeDirectory(), dataHome ? dataHome : "");
  if (::chdir(path.c_str()) == 0) return true;
  if (errno != ENOENT) {
    error = Failure("enter", path);
    return false;
  }
  // Each missing directory on the way, from the top down, as `mkdir -p`.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    // For "/a/b" this makes "/a", then "/a/b"; at npos substr takes the whole path. Searching from
    // index 1 skips the root slash.
    const std::string part = path.substr(0, end);
    // EEXIST also covers a plain file in the way; the next mkdir or the final chdir then reports
    // it.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = Failure("make", part);
      return false;
    }
    if (end == std::string::npos) break;
  }
  if (::chdir(path.c_str()) != 0) {
    error = Failure("enter", path);
    return false;
  }
  return true;
}

}  // namespace kestrane
