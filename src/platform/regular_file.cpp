/*
 * Closes descriptors and tells regular files from everything else, by name with stat and, once
 * opened, by descriptor with fstat.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrane {

bool Fd::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  // Cleared even when close fails, so that the destructor cannot close a number that may by then
  // belong to another file.
  fd_ = -1;
  return ok;
}

bool IsRegularName(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsMissingName(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) != 0 && errno == ENOENT;
}

Fd OpenRegular(const std::string& name, int flags, mode_t mode) {
  Fd fd(::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  struct stat st {};
  if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
    errno = EINVAL;
    return Fd();
  }
  return fd;
}

}  // namespace kestrane
