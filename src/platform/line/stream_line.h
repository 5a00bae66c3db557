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
  void SetClock(const Clock& clock) override { clock_ = &clock; }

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
  // queue is full or the read allowance is spent, as nothing would be read (a
  // flooding peer must not keep the PC awake; the next timer tick looks again).
  int ReadHandle() const { return rx_.room() > 0 && readCredit_ >= kReadNanos ? in_ : -1; }
  // PC time (host time before a clock is handed over).
  Micros Now() const;

 private:
  class Output;
  void Flush();
  void Fill();

  void Refill();

  static constexpr std::size_t kCanSendBelow = 4096;
  // The line reads no faster than the fastest UART line carries characters
  // (115200 baud, seven bits), after a burst of one full receive queue: data
  // bytes wait in the queue for the UART to take them at its pace, and every
  // other byte read (a telnet command, which fills no queue) is charged to an
  // allowance that grows at that rate, so a peer sending only commands cannot
  // keep the line reading.
  static constexpr std::int64_t kReadNanos = 7'000'000'000 / 115200;
  static constexpr std::size_t kReadBurst = 8192;
  const Clock* clock_ = nullptr;
  std::int64_t readCredit_ = kReadBurst * kReadNanos;
  Micros lastRefill_ = 0;
  bool telnet_;
  Telnet codec_;
  int in_ = -1, out_ = -1;
  bool owned_ = false;
  ByteQueue<8192> rx_;
  ByteQueue<kCanSendBelow + 1024> tx_;  // room above the limit for telnet replies
};

}  // namespace kestrane
