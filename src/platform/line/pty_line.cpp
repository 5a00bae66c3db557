#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

// The carrier is on while a program holds the other end open.
class PtyLine final : public StreamLine {
 public:
  explicit PtyLine(int master) : StreamLine(false), master_(master) {}
  ~PtyLine() override {
    Disconnect();
    close(master_);
  }

  int WaitHandle() const override { return Connected() ? ReadHandle() : -1; }

 private:
  void Maintain() override {
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, 0);
    const bool otherEndOpen = (p.revents & POLLHUP) == 0;
    if (otherEndOpen && !Connected()) Connect(master_, master_, false, Telnet::Side::Answering);
    if (!otherEndOpen && Connected()) Disconnect();
  }

  int master_;
};

}  // namespace

std::unique_ptr<Line> MakePtyLine(const LineRequest&, std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const char* path =
      master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  if (path == nullptr) {
    error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return nullptr;
  }
  // Raw both ways, so that every byte passes unchanged; the setting stays with
  // the pair after this first opening of the other end is closed.
  const int slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
    }
    close(slave);
  }
  termios t{};
  if (tcgetattr(master, &t) == 0) {
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(master, TCSANOW, &t);
  }
  std::fprintf(stderr, "kestrane: pty line at %s\n", path);
  return std::make_unique<PtyLine>(master);
}

}  // namespace kestrane
