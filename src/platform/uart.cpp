#include "platform/uart.h"

namespace kestrane {

Uart::Uart() : line_(std::make_unique<NoLine>()) {}

void Uart::SetClock(const Clock& clock) {
  clock_ = &clock;
  line_->SetClock(clock);
}

void Uart::Attach(std::unique_ptr<Line> line) {
  line_ = std::move(line);
  if (clock_) line_->SetClock(*clock_);
  line_->Configure(divisor_, lcr_);
  line_->ModemControl(mcr_);
}

void Uart::Poll() {
  line_->Poll();
  if (dataReady_) return;
  const std::int64_t now = Nanos();
  if (now < nextDueNanos_) return;
  // Taken from the line only now, as the byte takes the register: a line that
  // times things by what the UART has taken (the modem's carrier after its
  // CONNECT line) sees the moment the program can read it.
  const auto byte = line_->Receive();
  if (!byte) return;
  rbr_ = *byte;
  dataReady_ = true;
  // A line that keeps sending keeps its pace when a poll comes a little late
  // (the host's sleep overshoots); after a pause the count starts afresh, so
  // bytes never bunch up to catch up.
  const std::int64_t character = CharacterNanos();
  nextDueNanos_ = (now - nextDueNanos_ < character ? nextDueNanos_ : now) + character;
}

std::int64_t Uart::Nanos() const { return clock_ ? clock_->Now() * 1000 : nextDueNanos_; }

Micros Uart::NextReceive() const {
  return !dataReady_ && Nanos() < nextDueNanos_ ? (nextDueNanos_ + 999) / 1000 : -1;
}

std::int64_t Uart::CharacterNanos() const {
  // Counted in half bits: five data bits with "two" stop bits have one and a half.
  const unsigned dataBits = 5u + (lcr_ & 0x03u);
  const unsigned parityBits = (lcr_ & 0x08u) ? 1u : 0u;
  const unsigned stopHalves = (lcr_ & 0x04u) ? (dataBits == 5 ? 3u : 4u) : 2u;
  const unsigned halfBits = 2u * (1u + dataBits + parityBits) + stopHalves;
  const std::uint64_t divisor = divisor_ == 0 ? 65536u : divisor_;  // 0 counts as 65536
  const std::uint64_t halfBitRate = 2u * 115200u;
  return static_cast<std::int64_t>((halfBits * divisor * 1'000'000'000u + halfBitRate - 1) /
                                   halfBitRate);
}

bool Uart::IrqLine() const { return dataReady_ && (ier_ & 0x01) && (mcr_ & 0x08); }

std::uint8_t Uart::Read(std::uint16_t offset) {
  const bool dlab = (lcr_ & kDlab) != 0;
  switch (offset) {
    case kData:
      if (dlab) return static_cast<std::uint8_t>(divisor_ & 0xFF);
      // The next byte waiting on the line takes the register as soon as
      // it is due.
      dataReady_ = false;
      {
        const std::uint8_t byte = rbr_;
        Poll();
        return byte;
      }
    case kIer:
      if (dlab) return static_cast<std::uint8_t>(divisor_ >> 8);
      return ier_;
    case kIir:
      return IrqLine() ? 0x04 : 0x01;
    case kLcr:
      return lcr_;
    case kMcr:
      return mcr_;
    case kLsr: {
      std::uint8_t lsr = 0;
      if (dataReady_) lsr |= kDataReady;
      if (line_->CanSend()) lsr |= kThrEmpty | kTransmitterIdle;
      return lsr;
    }
    case kMsr: {
      std::uint8_t msr = 0;
      if (mcr_ & 0x02) msr |= 0x10;  // CTS follows our RTS on a modern line
      if (mcr_ & 0x01) msr |= 0x20;  // DSR follows DTR
      if (line_->Carrier()) msr |= 0x80;
      return msr;
    }
    default:
      return scratch_;
  }
}

void Uart::Write(std::uint16_t offset, std::uint8_t value) {
  const bool dlab = (lcr_ & kDlab) != 0;
  switch (offset) {
    case kData:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
        line_->Configure(divisor_, lcr_);
      } else if (line_->CanSend()) {
        line_->Send(value);
      }
      break;
    case kIer:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
        line_->Configure(divisor_, lcr_);
      } else {
        ier_ = value & 0x0F;
      }
      break;
    case kLcr:
      lcr_ = value;
      line_->Configure(divisor_, lcr_);
      break;
    case kMcr:
      mcr_ = value & 0x1F;
      line_->ModemControl(mcr_);
      break;
    case kScratch:
      scratch_ = value;
      break;
    default:
      break;
  }
}

}  // namespace kestrane
