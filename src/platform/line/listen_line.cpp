#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/line/socket.h"
#include "platform/line/stream_line.h"
#include "platform/line/transports.h"

namespace kestrane {

namespace {

class ListenLine final : public StreamLine {
 public:
  ListenLine(int listener, std::string_view address, bool telnet)
      : StreamLine(telnet), listener_(listener), address_(address) {}
  ~ListenLine() override {
    if (listener_ >= 0) close(listener_);
  }

  int WaitHandle() const override { return Connected() ? ReadHandle() : listener_; }
  std::string AwaitedCallerOn() const override {
    return Connected() || CallerLeft() ? "" : address_;
  }
  void ServeOneCaller() override { oneCaller_ = true; }
  bool CallerLeft() const override { return listener_ < 0; }

 private:
  // A door's caller has gone: the port closes, so a later caller is refused
  // instead of landing in that caller's game.
  void HungUp() override {
    Disconnect();
    if (!oneCaller_) return;
    close(listener_);
    listener_ = -1;
  }

  void Maintain() override {
    while (listener_ >= 0) {
      const int fd = AcceptCaller(listener_);
      if (fd < 0) return;
      if (Connected()) {
        // One caller at a time: a second one is turned away at once.
        Refuse(fd);
        continue;
      }
      Connect(fd, fd, true, Telnet::Side::Answering);
    }
  }

  int listener_;
  std::string address_;
  bool oneCaller_ = false;
};

}  // namespace

std::unique_ptr<Line> MakeListenLine(const LineRequest& request, std::string& error) {
  const int fd = OpenListener(request.argument, error);
  if (fd < 0) return nullptr;
  return std::make_unique<ListenLine>(fd, request.argument, request.telnet);
}

}  // namespace kestrane
