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
  // The clock and the line speed bound how fast the line reads (below); a
  // line that overrides these calls them too.
  void SetClock(const Clock& clock) override { clock_ = &clock; }
  void Configure(std::uint16_t divisor, std::uint8_t lcr) override;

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
  // queue is full or the line has read all that its speed allows for now, as
  // nothing would be read (a flooding peer must not keep the PC awake).
  int ReadHandle() const;

 private:
  class Output;
  void Flush();
  void Fill();
  // How many bytes may be read now, and the reading of `n` of them.
  std::size_t ReadAllowance();
  void Spend(std::size_t n);

  static constexpr std::size_t kCanSendBelow = 4096;
  // A line reads what it receives, data or telnet commands, at no more than
  // four bytes a character time of its speed (room for doubled IACs and for
  // negotiation), after a first burst of up to kReadBurst bytes. So a peer
  // that floods commands, which put nothing into the receive queue, still
  // cannot keep the program reading.
  static constexpr std::int64_t kReadsPerCharacter = 4;
  static constexpr std::size_t kReadBurst = 4096;
  const Clock* clock_ = nullptr;
  std::int64_t readNanos_ = 0;  // PC time, in nanoseconds, of one byte's read
  // PC time in nanoseconds from which reads are not yet spent (long ago at
  // first: the burst is there at once).
  std::int64_t creditFrom_ = INT64_MIN / 2;
  bool telnet_;
  Telnet codec_;
  int in_ = -1, out_ = -1;
  bool owned_ = false;
  ByteQueue<8192> rx_;
  ByteQueue<kCanSendBelow + 1024> tx_;  // room above the limit for telnet replies
};

}  // namespace kestrane
