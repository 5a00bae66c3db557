#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

struct Speed {
  unsigned baud;
  speed_t code;
};
constexpr std::array<Speed, 17> kSpeeds = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

speed_t NearestSpeed(std::uint16_t divisor) {
  const unsigned baud = 115200u / (divisor == 0 ? 1u : divisor);
  Speed best = kSpeeds[0];
  for (const Speed s : kSpeeds) {
    if (std::abs(static_cast<long>(s.baud) - static_cast<long>(baud)) <
        std::abs(static_cast<long>(best.baud) - static_cast<long>(baud))) {
      best = s;
    }
  }
  return best.code;
}

// Opens a serial device raw, without waiting for its carrier; -1 with
// `error` set when it cannot be opened or is no serial device.
int OpenDevice(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    error = path + " is not a serial device";
    close(fd);
    return -1;
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;  // the carrier is read, not obeyed
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// A real serial device: the UART's format is the device's, DTR and RTS follow
// the modem control register, the carrier is the device's DCD.
//
// A device whose far end has gone (a pseudo-terminal's other side closed, an
// adapter unplugged) fails every read at once: that is a hang-up. The device
// is closed, the carrier is low, and it is opened again once a second, so a
// device that comes back is found without the PC spinning on a dead one.
class TtyLine final : public StreamLine {
 public:
  TtyLine(int fd, std::string path) : StreamLine(false), path_(std::move(path)) {
    Connect(fd, fd, true, Telnet::Side::Calling);
  }

  bool Carrier() override {
    if (!Connected()) return false;
    int bits = 0;
    if (ioctl(descriptor(), TIOCMGET, &bits) != 0) return true;  // no modem lines (a pty)
    return (bits & TIOCM_CD) != 0;
  }

  void Configure(std::uint16_t divisor, std::uint8_t lcr) override {
    if (lcr & 0x80) return;  // the divisor is being written; the LCR write follows
    divisor_ = divisor;
    lcr_ = lcr;
    if (!Connected()) return;
    termios t{};
    if (tcgetattr(descriptor(), &t) != 0) return;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    static constexpr std::array<tcflag_t, 4> kSizes = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[lcr & 0x03];
    if (lcr & 0x04) t.c_cflag |= CSTOPB;
    if (lcr & 0x08) {
      t.c_cflag |= PARENB;
      if ((lcr & 0x10) == 0) t.c_cflag |= PARODD;
      if (lcr & 0x20) t.c_cflag |= CMSPAR;  // stick parity
    }
    cfsetispeed(&t, NearestSpeed(divisor));
    cfsetospeed(&t, NearestSpeed(divisor));
    tcsetattr(descriptor(), TCSANOW, &t);
  }

  void ModemControl(std::uint8_t mcr) override {
    mcr_ = mcr;
    if (!Connected()) return;
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ioctl(descriptor(), (mcr & 0x01) ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(descriptor(), (mcr & 0x02) ? TIOCMBIS : TIOCMBIC, &rts);
  }

 private:
  static constexpr long long kReopenMillis = 1000;

  void HungUp() override {
    Disconnect();
    nextOpen_ = LineMillis() + kReopenMillis;
  }

  void Maintain() override {
    if (Connected() || LineMillis() < nextOpen_) return;
    nextOpen_ = LineMillis() + kReopenMillis;
    std::string error;
    const int fd = OpenDevice(path_, error);
    if (fd < 0) return;
    Connect(fd, fd, true, Telnet::Side::Calling);
    Configure(divisor_, lcr_);
    ModemControl(mcr_);
  }

  std::string path_;
  long long nextOpen_ = 0;
  // The UART's settings, given to the device again when it is opened again.
  std::uint16_t divisor_ = 12;
  std::uint8_t lcr_ = 0x03;
  std::uint8_t mcr_ = 0;
};

}  // namespace

std::unique_ptr<Line> MakeTtyLine(const LineRequest& request, std::string& error) {
  const std::string path(request.argument);
  const int fd = OpenDevice(path, error);
  if (fd < 0) return nullptr;
  return std::make_unique<TtyLine>(fd, path);
}

}  // namespace kestrane
