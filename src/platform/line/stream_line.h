#pragma once
// The common part of every line that is a byte stream on a descriptor (a TCP
// connection, a pty, a serial device, a door's connection): non-blocking
// reads and writes through bounded queues, and telnet when asked for.
//
// The queues are bounded: a peer that sends faster than the UART takes bytes
// is held back by the kernel's flow control, and a peer that stops reading
// makes CanSend false, so the transmitter waits as on a slow line.
#include <cstdint>
#include <optional>

#include "platform/line.h"
#include "platform/line/byte_queue.h"
#include "platform/line/telnet.h"

namespace kestrane {

class StreamLine : public Line {
 public:
  explicit StreamLine(bool telnet) : telnet_(telnet) {}
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  void Poll() override;
  bool CanSend() override;
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  bool Carrier() override { return Connected(); }
  int WaitHandle() const override { return ReadHandle(); }

 protected:
  // Runs at each poll before bytes move: connect, accept, watch the device.
  virtual void Maintain() {}
  // The peer hung up or the descriptor failed. By default the connection is
  // dropped.
  virtual void HungUp() { Disconnect(); }

  // A new connection on `in` / `out` (the same descriptor for a socket);
  // `owned` descriptors are closed when the connection ends. `side` says
  // whether this end called or answered, for telnet.
  void Connect(int in, int out, bool owned, Telnet::Side side);
  void Disconnect();
  bool Connected() const { return in_ >= 0; }
  int descriptor() const { return in_; }
  // The descriptor to wake on for received bytes; none while the receive
  // queue is full, as nothing would be read (a flooding peer must not keep
  // the PC awake).
  int ReadHandle() const { return rx_.room() > 0 ? in_ : -1; }

 private:
  class Output;
  void Flush();
  void Fill();

  static constexpr std::size_t kCanSendBelow = 4096;
  bool telnet_;
  Telnet codec_;
  int in_ = -1, out_ = -1;
  bool owned_ = false;
  ByteQueue<8192> rx_;
  ByteQueue<kCanSendBelow + 1024> tx_;  // room above the limit for telnet replies
};

}  // namespace kestrane
