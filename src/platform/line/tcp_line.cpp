#include <unistd.h>

#include <ctime>
#include <vector>

#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

long long LineMillis() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace {

constexpr long long kRetryMillis = 250;
constexpr int kFirstConnectMillis = 2000;

class TcpLine final : public StreamLine {
 public:
  TcpLine(std::vector<SocketAddress> addresses, bool telnet)
      : StreamLine(telnet), addresses_(std::move(addresses)) {}
  ~TcpLine() override { Abandon(); }

  // A peer that is already listening is connected before the program first
  // looks at the carrier: a BBS door connecting back relies on that.
  void ConnectNow() {
    for (std::size_t i = 0; i < addresses_.size() && !Connected(); ++i) {
      Start();
      if (connecting_ < 0) continue;
      const ConnectState state = CheckConnect(connecting_, kFirstConnectMillis);
      if (state == ConnectState::Connected) Established();
      // The last address's attempt goes on in Maintain: a browser's socket
      // cannot be waited for here, and a peer hung up at once sees a caller
      // who hangs up.
      if (state == ConnectState::Pending && i + 1 == addresses_.size()) return;
      Abandon();
    }
    nextAttempt_ = LineMillis() + kRetryMillis;
  }

  int WaitHandle() const override { return Connected() ? ReadHandle() : -1; }

 private:
  void Maintain() override {
    if (Connected()) return;
    if (connecting_ >= 0) {
      const ConnectState state = CheckConnect(connecting_, 0);
      if (state == ConnectState::Connected) {
        Established();
      } else if (state == ConnectState::Pending &&
                 LineMillis() - started_ < kConnectTimeoutMillis) {
        return;
      }
      Abandon();
      nextAttempt_ = LineMillis() + kRetryMillis;
    } else if (LineMillis() >= nextAttempt_) {
      Start();
      if (connecting_ < 0) nextAttempt_ = LineMillis() + kRetryMillis;
    }
  }

  void HungUp() override {
    Disconnect();
    nextAttempt_ = LineMillis() + kRetryMillis;
  }

  // Begins a connection to the next address in turn.
  void Start() {
    connecting_ = BeginConnect(addresses_[next_++ % addresses_.size()]);
    started_ = LineMillis();
  }

  // The connection begun is up: the stream takes its socket.
  void Established() {
    const int fd = connecting_;
    connecting_ = -1;
    SetNoDelay(fd);
    Connect(fd, fd, true, Telnet::Side::Calling);
  }

  void Abandon() {
    if (connecting_ >= 0) close(connecting_);
    connecting_ = -1;
  }

  std::vector<SocketAddress> addresses_;
  std::size_t next_ = 0;
  int connecting_ = -1;
  long long started_ = 0;
  long long nextAttempt_ = 0;
};

}  // namespace

std::unique_ptr<Line> MakeTcpLine(const LineRequest& request, std::string& error) {
  std::string host, port;
  std::vector<SocketAddress> addresses;
  if (!SplitHostPort(request.argument, false, host, port, error) ||
      !Resolve(host, port, false, addresses, error)) {
    return nullptr;
  }
  auto line = std::make_unique<TcpLine>(std::move(addresses), request.telnet);
  line->ConnectNow();
  return line;
}

}  // namespace kestrane
