/*
 * Drives a serial port by interrupt on receive and by polling on send. The receive handler puts
 * bytes into a ring in the Com record and moves RxWrite; ComReceive takes them out and moves
 * RxRead. When the ring runs short of space the handler sends XOFF, and a handler on the timer
 * tick sends XON once enough has been read. ComOpen has to come first, as it picks the port whose
 * registers the other functions address, and ComClose puts both interrupt vectors back.
 */
#include "link/com.h"

#include "platform/pc.h"
#include "platform/uart.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;
constexpr std::uint8_t kTickVector = 0x1C;

std::uint16_t Port(const Com& com, std::uint16_t offset) {
  return static_cast<std::uint16_t>(com.CurrentPort.base + offset);
}

std::uint16_t Advance(std::uint16_t index) {
  return index >= kRxMaxIndex ? 0 : static_cast<std::uint16_t>(index + 1);
}

// The flow control's ring arithmetic: a negative difference is corrected by
// the highest index (not the ring's size), which the XOFF and XON levels are
// tuned to.
std::uint16_t Difference(std::uint16_t a, std::uint16_t b) {
  // With read index 5 and write index 8, three bytes are unread and kRxMaxIndex - 3 count as free.
  // Equal indexes give 0 both ways, so FreeSpace is meaningful only just after a byte was stored,
  // when equal means full.
  int d = int{a} - int{b};
  if (d < 0) d += kRxMaxIndex;
  return static_cast<std::uint16_t>(d);
}
std::uint16_t FreeSpace(const Com& com) { return Difference(com.RxRead, com.RxWrite); }
std::uint16_t UnreadCount(const Com& com) { return Difference(com.RxWrite, com.RxRead); }

void SetVectorQuietly(Pc& pc, std::uint8_t number, Vector vector) {
  pc.Cli();
  pc.SetVector(number, vector);
  pc.Sti();
}

void ComRxInterrupt(Pc& pc, void* context) {
  Com& com = *static_cast<Com*>(context);
  // Lets the timer interrupt in while this handler runs; the PIC holds back this port's own line
  // until the EOI at the end.
  pc.Sti();
  if (pc.In(Port(com, Uart::kLsr)) & Uart::kDataReady) {
    const auto byte = static_cast<std::uint8_t>(pc.In(Port(com, Uart::kData)) & com.RxMask);
    // Compared after masking, so with RxMask 0x7F a received 0x93 counts as XOFF. Both control
    // bytes also enter the ring like other data.
    if (byte == kXoff) com.RxFlag = 1;
    if (byte == kXon) com.RxFlag = 0;
    com.RxBuffer[com.RxWrite] = byte;
    com.RxWrite = Advance(com.RxWrite);
    if (FreeSpace(com) <= com.XoffLevel) {
      ComSend(pc, com, kXoff);
      com.XonWatchOn = true;
    }
  }
  pc.Out(Pc::kPicCommand, static_cast<std::uint8_t>(com.CurrentPort.eoi));
}

void XonWatch(Pc& pc, void* context) {
  Com& com = *static_cast<Com*>(context);
  // Sent once per stop, because ComSend switches the watch off when it is given an XON.
  if (com.XonWatchOn && UnreadCount(com) <= com.XonLevel) ComSend(pc, com, kXon);
  pc.Call(com.SavedTickVector);
}

void Install(Pc& pc, Com& com, std::uint16_t port) {
  com.CurrentPort = kPortTable[static_cast<std::size_t>(ComIndex(port))];
  const auto vector = static_cast<std::uint8_t>(com.CurrentPort.vector);

  com.SavedTickVector = pc.GetVector(kTickVector);
  SetVectorQuietly(pc, kTickVector, Vector{XonWatch, &com});

  com.SavedPortVector = pc.GetVector(vector);
  // Interrupts stay off until vector, UART and PIC agree, so that none arrives half-way through.
  pc.Cli();
  pc.SetVector(vector, Vector{ComRxInterrupt, &com});
  pc.Out(Port(com, Uart::kIer), 0x01);  // received-data interrupt only
  pc.Out(Port(com, Uart::kMcr), 0x0B);  // DTR, RTS, OUT2 (OUT2 gates the IRQ to the PIC)
  // The AND can only clear mask bits, so interrupt lines already enabled stay enabled.
  pc.Out(Pc::kPicMask, static_cast<std::uint8_t>(pc.In(Pc::kPicMask) & com.CurrentPort.mask));
  (void)pc.In(Port(com, Uart::kData));  // a stale byte would hold the interrupt off
  pc.Sti();
  com.Installed = true;
}

}  // namespace

void ComOpen(Pc& pc, Com& com, std::uint16_t port, std::uint16_t xoffLevel,
             std::uint16_t xonLevel) {
  com.XoffLevel = xoffLevel;
  com.XonLevel = xonLevel;
  com.RxRead = 0;
  com.RxWrite = 0;
  com.RxFlag = 0;
  // A second Install would save this module's own handlers as the old ones, and XonWatch would
  // then call itself without end. Opening again therefore keeps the port already in use, but
  // empties the ring and takes the new levels.
  if (!com.Installed) Install(pc, com, port);
}

void ComClose(Pc& pc, Com& com) {
  if (!com.Installed) return;
  // The UART is silenced before its vector goes back, so that the old handler gets no interrupt
  // from this port.
  pc.Out(Port(com, Uart::kIer), 0);
  SetVectorQuietly(pc, static_cast<std::uint8_t>(com.CurrentPort.vector), com.SavedPortVector);
  SetVectorQuietly(pc, kTickVector, com.SavedTickVector);
  com.Installed = false;
}

std::uint8_t ComReceive(Pc&, Com& com) {
  // An empty ring gives 0, the same as a received zero byte.
  if (com.RxRead == com.RxWrite) return 0;
  const std::uint8_t byte = com.RxBuffer[com.RxRead];
  com.RxRead = Advance(com.RxRead);
  return byte;
}

std::uint16_t ComPortBase(const Com& com) { return com.CurrentPort.base; }

void ComSend(Pc& pc, Com& com, std::uint8_t byte) {
  // Cleared before the wait below: a tick during the wait would otherwise find the watch on and
  // send a second XON.
  if (byte == kXon) com.XonWatchOn = false;
  // A slow line or a peer that stops reading holds the transmitter: wait, as
  // long as it takes, unless the program is asked to end (a peer that never
  // reads must not keep it from ending); the byte is then dropped.
  while ((pc.In(Port(com, Uart::kLsr)) & Uart::kThrEmpty) == 0) {
    if (pc.QuitRequested()) return;
    pc.Idle();
  }
  switch (com.TxAdjust) {
    case TxAdjustKind::SetBit7:
      byte = static_cast<std::uint8_t>(byte | 0x80);
      break;
    case TxAdjustKind::ClearBit7:
      byte = static_cast<std::uint8_t>(byte & 0x7F);
      break;
    case TxAdjustKind::None:
      break;
  }
  pc.Out(Port(com, Uart::kData), byte);
}

void ComSetLine(Pc& pc, Com& com, std::uint16_t baud, std::uint16_t dataBits,
                std::uint16_t stopBits, char parity) {
  // While DLAB is set, the data and IER offsets reach the divisor latch, so a receive interrupt
  // here would read the divisor instead of a byte. The last LCR write clears DLAB before
  // interrupts return.
  pc.Cli();
  pc.Out(Port(com, Uart::kLcr), Uart::kDlab);
  if (baud < 50) baud = 50;
  if (baud > 19200) baud = 19200;
  // 9600 baud gives 12, and 50 gives 2304, written as low byte 0 and high byte 9. The clamp also
  // rules out a division by zero.
  const auto divisor = static_cast<std::uint16_t>(115200u / baud);
  pc.Out(Port(com, Uart::kData), static_cast<std::uint8_t>(divisor & 0xFF));
  pc.Out(Port(com, Uart::kIer), static_cast<std::uint8_t>(divisor >> 8));

  if (dataBits < 5) dataBits = 5;
  if (dataBits > 8) dataBits = 8;
  if (stopBits < 1) stopBits = 1;
  if (stopBits > 2) stopBits = 2;
  // Eight data bits and one stop bit give 0x03; seven and two give 0x06.
  auto lcr = static_cast<std::uint8_t>((dataBits - 5) | ((stopBits - 1) << 2));

  if (parity >= 'a' && parity <= 'z') parity = static_cast<char>(parity - ('a' - 'A'));
  if (parity == 'S' || parity == 'M') {
    // Seven data bits carried in eight-bit characters, the top bit forced.
    lcr |= 0x03;
    com.TxAdjust = parity == 'S' ? TxAdjustKind::ClearBit7 : TxAdjustKind::SetBit7;
    com.RxMask = 0x7F;
  } else {
    com.TxAdjust = TxAdjustKind::None;
    com.RxMask = 0xFF;
    if (parity == 'O') {
      lcr |= 0x08;
    } else if (parity != 'N') {
      // Any other letter counts as even parity.
      lcr |= 0x18;
    }
  }
  pc.Out(Port(com, Uart::kLcr), lcr);
  pc.Sti();
}

LineFormat ComGetLine(Pc& pc, const Com& com) {
  LineFormat line;
  const std::uint8_t lcr = pc.In(Port(com, Uart::kLcr));
  line.DataBits = static_cast<std::uint16_t>((lcr & 0x03) + 5);
  line.StopBits = static_cast<std::uint16_t>(((lcr & 0x04) >> 2) + 1);
  if (lcr & 0x08) line.Parity = 'O';
  // Even parity has the 0x08 bit set too, so this test comes second and replaces the 'O'.
  if ((lcr & 0x18) == 0x18) line.Parity = 'E';

  pc.Cli();
  pc.Out(Port(com, Uart::kLcr), static_cast<std::uint8_t>(lcr | Uart::kDlab));
  const std::uint8_t high = pc.In(Port(com, Uart::kIer));
  const std::uint8_t low = pc.In(Port(com, Uart::kData));
  pc.Out(Port(com, Uart::kLcr), static_cast<std::uint8_t>(lcr & ~Uart::kDlab));
  pc.Sti();

  const unsigned divisor = (unsigned{high} << 8) | low;
  // Divisor 12 gives 9600. The lower bound avoids dividing by zero and rates that do not fit 16
  // bits, such as 115200 for divisor 1; out of range reads as 0.
  line.Baud = static_cast<std::uint16_t>(divisor >= 6 && divisor <= 32767 ? 115200u / divisor : 0u);

  // Undoes the disguise of ComSetLine, which programs mark and space as eight bits without parity;
  // only TxAdjust tells them apart.
  if (line.DataBits == 8 && line.Parity == 'N' && com.TxAdjust != TxAdjustKind::None) {
    line.DataBits = 7;
    line.Parity = com.TxAdjust == TxAdjustKind::SetBit7 ? 'M' : 'S';
  }
  return line;
}

}  // namespace kestrane
