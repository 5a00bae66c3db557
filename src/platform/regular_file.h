#pragma once
// Opening the files a user or another program can name (the settings and
// score files, a script, a WAV recording) so that a FIFO, a device or a
// directory under the name is never waited on or read: such a name is taken
// as no file at all.
#include <sys/types.h>

#include <string>
#include <utility>

namespace kestrane {

// A file descriptor, closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
  // False when closing reports an error (a write that failed late).
  bool Close();

 private:
  int fd_;
};

// True when `name` is a regular file (or a link to one).
bool IsRegularName(const std::string& name);

// True when nothing is at `name`, or a dangling link: a create makes a file.
bool IsMissingName(const std::string& name);

// Opens without blocking (a FIFO would wait for its other end, a serial
// device for its carrier) and keeps the descriptor only if it is a regular
// file: the name may have changed since it was looked at. Otherwise invalid,
// with errno set (EINVAL for something that is not a regular file).
Fd OpenRegular(const std::string& name, int flags, mode_t mode = 0);

}  // namespace kestrane
