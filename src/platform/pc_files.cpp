// The PC's DOS file services, on the host's file system. The directory may be
// shared (two BBS nodes running the door from one directory), so nothing here
// follows a link planted under a name it creates, waits on a FIFO or device,
// or lets two programs' updates of one file undo each other.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/host.h"
#include "platform/pc.h"
#include "platform/recorder.h"
#include "platform/regular_file.h"
#include "platform/script.h"

namespace kestrane {
namespace {

using namespace std::chrono_literals;

// How long an update waits for another program's lock before it says so:
// far longer than one read-modify-rename of a small file takes.
constexpr auto kLockPatience = 1s;

constexpr const char* kFailedWhenRecorded = "it could not be written when the game was recorded";

// Creates NAME.XXXXXXXX.tmp exclusively: O_EXCL never follows a link planted
// under the name, and the random part keeps anyone from planting the name in
// advance. Unlike mkstemp's 0600 it creates the file with the mode a plain
// create gives (0666 less the umask), so the file renamed into place has the
// permissions it always had, and the other programs sharing the directory can
// still read it.
Fd CreateTemporary(const std::string& name, std::string& temp) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::array<std::uint8_t, 8> random{};
    if (::getentropy(random.data(), random.size()) != 0) return Fd();
    temp = name + ".";
    for (const std::uint8_t r : random) temp += kLetters[r % kLetters.size()];
    temp += ".tmp";
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return Fd();
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// Held while alive: an exclusive flock on NAME.lock beside the file. The file
// itself cannot carry the lock: the rename that replaces it brings a new
// inode, so a program that waited on the old one would wake holding a lock
// the next one no longer sees; and a missing file has nothing to lock. The
// lock file is made once and never written, moved or removed, so every
// program locks the same inode. flock rather than fcntl, whose lock is
// dropped when any descriptor of the file in the process is closed.
// An update without the lock could undo another program's, so it waits as
// long as the lock is held, and gives up (the file unwritten) only when a
// quit signal comes meanwhile or something other than a regular file sits
// under the lock's name. Where no lock can be made at all (a read-only
// directory, a file system without locks) nobody else can hold one either,
// and the update goes on.
class UpdateLock {
 public:
  UpdateLock(Pc& pc, const std::string& name) {
    const std::string lockName = name + ".lock";
    if (!IsMissingName(lockName) && !IsRegularName(lockName)) {
      refusal_ = lockName + " is not a regular file";
      return;
    }
    fd_ = OpenRegular(lockName, O_RDONLY | O_CREAT | O_NOFOLLOW, 0666);
    if (!fd_.valid()) return;
    const int signals = QuitSignals();
    const auto sayAt = std::chrono::steady_clock::now() + kLockPatience;
    bool said = false;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (QuitSignals() != signals) {
        refusal_ = lockName + " is still held by another program";
        return;
      }
      if (!said && std::chrono::steady_clock::now() >= sayAt) {
        pc.Report("kestrane: " + lockName + " is held by another program; waiting for it");
        said = true;
      }
      std::this_thread::sleep_for(10ms);
    }
  }

  // Why the update must not be written, or empty.
  const std::string& refusal() const { return refusal_; }

 private:
  Fd fd_;
  std::string refusal_;
};

}  // namespace

bool Pc::ReadFile(const std::string& name, std::vector<std::uint8_t>& bytes) {
  // A recording's replay reads what the recorded run read.
  bool found = false;
  if (!script_ || !script_->TakeFileRead(name, found, bytes)) found = ReadHostFile(name, bytes);
  if (recorder_) recorder_->FileRead(name, found ? &bytes : nullptr);
  return found;
}

bool Pc::ReadHostFile(const std::string& name, std::vector<std::uint8_t>& bytes) {
  // Not even opened unless it is a regular file: opening a device can have
  // effects of its own.
  if (!IsRegularName(name)) return false;
  const Fd fd = OpenRegular(name, O_RDONLY);
  if (!fd.valid()) return false;
  bytes.clear();
  std::array<std::uint8_t, 4096> chunk{};
  // One DOS read at most: a huge file named as the settings file must not
  // fill memory; the callers take only a short head anyway.
  while (bytes.size() < kMaxFileRead) {
    const ssize_t n =
        ::read(fd.get(), chunk.data(), std::min(chunk.size(), kMaxFileRead - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  return true;
}

bool Pc::Unwritten(const std::string& name, const std::string& reason) {
  // Said on standard error as well as by the caller's box on the screen,
  // which a headless run never shows.
  Report("kestrane: cannot write " + name + ": " + reason);
  if (recorder_) recorder_->FileUnwritten(Now(), name);
  return false;
}

bool Pc::FailsAsRecorded(const std::string& name) {
  return script_ && script_->TakeFailedWrite(name);
}

bool Pc::WriteFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  const auto fail = [&](const std::string& reason) { return Unwritten(name, reason); };
  if (FailsAsRecorded(name)) return fail(kFailedWhenRecorded);
  // A missing name, or a link to nothing, is created; a regular file (or a
  // link to one) is replaced; anything else is left as it is.
  if (!IsMissingName(name) && !IsRegularName(name)) return fail("not a regular file");
  std::string temp;
  Fd fd = CreateTemporary(name, temp);
  if (!fd.valid()) return fail(std::strerror(errno));
  bool ok = WriteAll(fd.get(), bytes);
  ok = ::fsync(fd.get()) == 0 && ok;
  ok = fd.Close() && ok;
  if (ok) ok = ::rename(temp.c_str(), name.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(error));
  }
  if (!host_->KeepFiles()) return fail("the browser's storage refused it");
  return true;
}

bool Pc::UpdateFile(const std::string& name, const FileUpdate& update) {
  if (FailsAsRecorded(name)) {
    // Made from what the recorded run read, if it came to read (its lock was
    // not refused), and not written: no lock taken, nothing touched.
    std::vector<std::uint8_t> present;
    bool found = false;
    if (script_->TakeFileRead(name, found, present)) {
      if (recorder_) recorder_->FileRead(name, found ? &present : nullptr);
      update(found ? &present : nullptr);
    }
    return Unwritten(name, kFailedWhenRecorded);
  }
  const UpdateLock lock(*this, name);
  if (!lock.refusal().empty()) return Unwritten(name, lock.refusal());
  std::vector<std::uint8_t> present;
  const bool readable = ReadFile(name, present);
  return WriteFile(name, update(readable ? &present : nullptr));
}

}  // namespace kestrane
