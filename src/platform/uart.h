#pragma once
// An 8250 UART's registers, wired to a Line. No FIFO: one received byte is
// held in the receive buffer register until it is read; the next byte waits
// on the line meanwhile, so nothing is lost between line and UART.
//
// Reception keeps the line speed that the divisor latch and the line control
// register set: a byte takes the receive buffer one character time after the
// one before, in PC time. A peer that sends faster is held back as a real
// line would hold it, so the receive interrupt can never keep the rest of the
// machine from running.
#include <cstdint>
#include <memory>

#include "platform/line.h"

namespace kestrane {

class Uart {
 public:
  // Register offsets from the base port.
  static constexpr std::uint16_t kData = 0;  // RBR / THR / divisor low
  static constexpr std::uint16_t kIer = 1;   // interrupt enable / divisor high
  static constexpr std::uint16_t kIir = 2;
  static constexpr std::uint16_t kLcr = 3;
  static constexpr std::uint16_t kMcr = 4;
  static constexpr std::uint16_t kLsr = 5;
  static constexpr std::uint16_t kMsr = 6;
  static constexpr std::uint16_t kScratch = 7;
  // Bits of the line control and line status registers.
  static constexpr std::uint8_t kDlab = 0x80;             // LCR: the divisor latch at 0 and 1
  static constexpr std::uint8_t kDataReady = 0x01;        // LSR: a byte waits in RBR
  static constexpr std::uint8_t kThrEmpty = 0x20;         // LSR: THR takes a byte
  static constexpr std::uint8_t kTransmitterIdle = 0x40;  // LSR: THR and shift register empty

  Uart();

  void Attach(std::unique_ptr<Line> line);
  Line& line() { return *line_; }
  const Line& line() const { return *line_; }
  // The PC's clock, handed to every line attached.
  void SetClock(const Clock& clock);

  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);

  // Poll point: lets the line move bytes and fills the receive buffer when
  // the next byte is due.
  void Poll();
  // The UART's interrupt output as the PIC sees it (OUT2 gates it).
  bool IrqLine() const;
  // PC time at which the empty receive buffer may take the line's next byte,
  // while one character time since the last has not passed; else -1.
  Micros NextReceive() const;
  // One character at the current line format in nanoseconds (rounded up):
  // start, data, parity and stop bits at the divisor's rate.
  std::int64_t CharacterNanos() const;

  std::uint16_t divisor() const { return divisor_; }
  std::uint8_t lcr() const { return lcr_; }
  std::uint8_t mcr() const { return mcr_; }
  std::uint8_t ier() const { return ier_; }

 private:
  std::int64_t Nanos() const;  // PC time in nanoseconds

  std::unique_ptr<Line> line_;
  const Clock* clock_ = nullptr;
  std::uint16_t divisor_ = 12;  // 9600 baud, as a BIOS leaves it
  std::uint8_t lcr_ = 0x03;
  std::uint8_t ier_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t scratch_ = 0;
  std::uint8_t rbr_ = 0;
  bool dataReady_ = false;
  std::int64_t nextDueNanos_ = 0;  // PC time at which the next byte may take RBR
};

}  // namespace kestrane
