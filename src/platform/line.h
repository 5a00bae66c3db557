#pragma once
// What a serial port's cable is plugged into. A UART model moves bytes through
// one Line; each kind of line (no cable, TCP, a pty, a real device, a door's
// connection, ...) is one small file behind this interface.
//
// Lines never block and never call back: the PC polls them at its poll points.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kestrane {

class Line {
 public:
  virtual ~Line() = default;

  // Move bytes between the line and its buffers without waiting (connect,
  // accept, read, write). Called at every poll point.
  virtual void Poll() = 0;
  // True while one more byte can be taken for sending.
  virtual bool CanSend() = 0;
  virtual void Send(std::uint8_t byte) = 0;
  // The next received byte, if any.
  virtual std::optional<std::uint8_t> Receive() = 0;
  // The carrier-detect signal (the UART's MSR bit 7).
  virtual bool Carrier() = 0;

  // The UART's line format changed: divisor latch and line control register.
  virtual void Configure(std::uint16_t divisor, std::uint8_t lcr) {
    (void)divisor;
    (void)lcr;
  }
  // The UART's modem control register changed (DTR is bit 0).
  virtual void ModemControl(std::uint8_t mcr) { (void)mcr; }
  // The PC's clock, for a line that keeps time of its own (a modem's guard
  // time and dial time-out run on PC time, so they hold on the virtual clock).
  virtual void SetClock(const Clock& clock) { (void)clock; }
  // A descriptor whose readiness should wake a sleeping PC, or -1.
  virtual int WaitHandle() const { return -1; }
  // A line whose carrier is a caller that has not come yet: where it waits
  // for one ("[ADDR:]PORT", for the user). Empty for every other line, and
  // once a caller is there. A door waits for its caller on such a line.
  virtual std::string AwaitedCallerOn() const { return {}; }
  // A door serves one caller. From this call on, a line that takes callers
  // of its own (listen:) takes no other once the one it has or waits for has
  // hung up, and CallerLeft then says so. On the other lines the caller's
  // connection is a BBS's, which tells the door with a signal.
  virtual void ServeOneCaller() {}
  virtual bool CallerLeft() const { return false; }
  // Nothing happens on the line between the program's uses but what its
  // wait handle tells, so a sleeping PC need not poll it at every timer
  // tick. A line that connects, retries or keeps time of its own is polled
  // at each tick.
  virtual bool Quiet() const { return false; }
};

// A UART with no cable: bytes sent vanish, nothing arrives, no carrier.
class NoLine final : public Line {
 public:
  void Poll() override {}
  bool CanSend() override { return true; }
  void Send(std::uint8_t) override {}
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  bool Carrier() override { return false; }
  bool Quiet() const override { return true; }
};

}  // namespace kestrane
