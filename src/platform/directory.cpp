#include "platform/directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrane {

namespace {

constexpr std::string_view kDataHomeDefault = "~/.local/share";

// True when `dir` is `prefix` or starts with `prefix` and a slash.
bool StartsWithComponents(std::string_view dir, std::string_view prefix) {
  return dir.starts_with(prefix) && (dir.size() == prefix.size() || dir[prefix.size()] == '/');
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

std::string Failure(const char* what, const std::string& path) {
  return std::string("cannot ") + what + " directory " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string ResolveDirectory(std::string_view dir, std::string_view home,
                             std::string_view dataHome) {
  if (StartsWithComponents(dir, kDataHomeDefault) && dataHome.starts_with('/')) {
    return std::string(dataHome) + std::string(dir.substr(kDataHomeDefault.size()));
  }
  if (StartsWithComponents(dir, "~")) return std::string(home) + std::string(dir.substr(1));
  return std::string(dir);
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
    const std::string part = path.substr(0, end);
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
