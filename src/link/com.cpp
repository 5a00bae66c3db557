#include "link/com.h"

#include <array>

#include "platform/pc.h"

namespace kestrane {

namespace {

// One serial port: where its UART sits and how its IRQ reaches the CPU.
struct PortRecord {
  std::uint16_t base;    // UART base port
  std::uint16_t vector;  // interrupt vector of its IRQ
  std::uint16_t mask;    // ANDed into the 8259's mask register to open the IRQ
  std::uint16_t eoi;     // the 8259's specific end-of-interrupt for that IRQ
};

constexpr std::array<PortRecord, 4> PortTable = {{
    {0x3F8, 0x0C, 0xEF, 0x64},  // COM1, IRQ 4
    {0x2F8, 0x0B, 0xF7, 0x63},  // COM2, IRQ 3
    {0x3E8, 0x0C, 0xEF, 0x64},  // COM3, IRQ 4
    {0x2E8, 0x0B, 0xF7, 0x63},  // COM4, IRQ 3
}};

constexpr std::uint16_t kRbr = 0;  // receive buffer / transmit holding / divisor low
constexpr std::uint16_t kIer = 1;  // interrupt enable / divisor high
constexpr std::uint16_t kLcr = 3;
constexpr std::uint16_t kMcr = 4;
constexpr std::uint16_t kLsr = 5;

constexpr std::uint8_t kDataReady = 0x01;
constexpr std::uint8_t kThrEmpty = 0x20;
constexpr std::uint8_t kDlab = 0x80;

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;
constexpr std::uint8_t kTickVector = 0x1C;

enum class TxAdjustKind : std::uint8_t { None, SetBit7, ClearBit7 };

PortRecord CurrentPort = PortTable[0];
bool Installed = false;
Vector SavedPortVector;
Vector SavedTickVector;
TxAdjustKind TxAdjust = TxAdjustKind::None;
std::uint8_t RxMask = 0xFF;
bool XonWatchOn = false;

// The caller's receive ring.
std::uint8_t* RxBuffer = nullptr;
std::uint16_t MaxIndex = 0;
std::uint16_t* RxRead = nullptr;
std::uint16_t* RxWrite = nullptr;
std::uint16_t XoffLevel = 0;
std::uint16_t XonLevel = 0;
std::uint8_t* RxFlag = nullptr;

std::uint16_t Port(std::uint16_t offset) {
  return static_cast<std::uint16_t>(CurrentPort.base + offset);
}

std::uint16_t Advance(std::uint16_t index) {
  return index >= MaxIndex ? 0 : static_cast<std::uint16_t>(index + 1);
}

// The flow control's ring arithmetic: a negative difference is corrected by
// MaxIndex (not MaxIndex + 1), which the XOFF and XON levels are tuned to.
std::uint16_t Difference(std::uint16_t a, std::uint16_t b) {
  int d = int{a} - int{b};
  if (d < 0) d += MaxIndex;
  return static_cast<std::uint16_t>(d);
}
std::uint16_t FreeSpace() { return Difference(*RxRead, *RxWrite); }
std::uint16_t UnreadCount() { return Difference(*RxWrite, *RxRead); }

void SetVectorQuietly(Pc& pc, std::uint8_t number, Vector vector) {
  pc.Cli();
  pc.SetVector(number, vector);
  pc.Sti();
}

void ComRxInterrupt(Pc& pc, void*) {
  pc.Sti();
  if (pc.In(Port(kLsr)) & kDataReady) {
    const auto byte = static_cast<std::uint8_t>(pc.In(Port(kRbr)) & RxMask);
    if (byte == kXoff) *RxFlag = 1;
    if (byte == kXon) *RxFlag = 0;
    RxBuffer[*RxWrite] = byte;
    *RxWrite = Advance(*RxWrite);
    if (FreeSpace() <= XoffLevel) {
      ComTransmit(pc, kXoff);
      XonWatchOn = true;
    }
  }
  pc.Out(Pc::kPicCommand, static_cast<std::uint8_t>(CurrentPort.eoi));
}

void XonWatch(Pc& pc, void*) {
  if (XonWatchOn && UnreadCount() <= XonLevel) ComTransmit(pc, kXon);
  pc.Call(SavedTickVector);
}

void Install(Pc& pc, std::uint16_t port) {
  CurrentPort = PortTable[port >= 1 && port <= 3 ? port - 1 : 3];
  const auto vector = static_cast<std::uint8_t>(CurrentPort.vector);

  SavedTickVector = pc.GetVector(kTickVector);
  SetVectorQuietly(pc, kTickVector, Vector{XonWatch, nullptr});

  SavedPortVector = pc.GetVector(vector);
  pc.Cli();
  pc.SetVector(vector, Vector{ComRxInterrupt, nullptr});
  pc.Out(Port(kIer), 0x01);  // received-data interrupt only
  pc.Out(Port(kMcr), 0x0B);  // DTR, RTS, OUT2 (OUT2 gates the IRQ to the PIC)
  pc.Out(Pc::kPicMask, static_cast<std::uint8_t>(pc.In(Pc::kPicMask) & CurrentPort.mask));
  (void)pc.In(Port(kRbr));  // a stale byte would hold the interrupt off
  pc.Sti();
  Installed = true;
}

}  // namespace

void ComOpen(Pc& pc, std::uint16_t port, std::uint8_t* buffer, std::uint16_t maxIndex,
             std::uint16_t& rxRead, std::uint16_t& rxWrite, std::uint16_t xoffLevel,
             std::uint16_t xonLevel, std::uint8_t& rxFlag) {
  RxBuffer = buffer;
  MaxIndex = maxIndex;
  RxRead = &rxRead;
  RxWrite = &rxWrite;
  XoffLevel = xoffLevel;
  XonLevel = xonLevel;
  RxFlag = &rxFlag;
  rxRead = 0;
  rxWrite = 0;
  rxFlag = 0;
  if (!Installed) Install(pc, port);
}

void ComClose(Pc& pc) {
  if (!Installed) return;
  pc.Out(Port(kIer), 0);
  SetVectorQuietly(pc, static_cast<std::uint8_t>(CurrentPort.vector), SavedPortVector);
  SetVectorQuietly(pc, kTickVector, SavedTickVector);
  Installed = false;
}

void ComReceive(Pc& pc, std::uint16_t& result) {
  (void)pc;
  if (RxBuffer == nullptr || *RxRead == *RxWrite) {
    result = 0;
    return;
  }
  result = RxBuffer[*RxRead];
  *RxRead = Advance(*RxRead);
}

void ComSend(Pc& pc, std::uint8_t byte) { ComTransmit(pc, byte); }

std::uint16_t ComPortBase() { return CurrentPort.base; }

void ComTransmit(Pc& pc, std::uint8_t byte) {
  if (byte == kXon) XonWatchOn = false;
  // A slow line or a peer that stops reading holds the transmitter: wait, as
  // long as it takes, unless the program is asked to end (a peer that never
  // reads must not keep it from ending); the byte is then dropped.
  while ((pc.In(Port(kLsr)) & kThrEmpty) == 0) {
    if (pc.QuitRequested()) return;
    pc.Idle();
  }
  switch (TxAdjust) {
    case TxAdjustKind::SetBit7: byte = static_cast<std::uint8_t>(byte | 0x80); break;
    case TxAdjustKind::ClearBit7: byte = static_cast<std::uint8_t>(byte & 0x7F); break;
    case TxAdjustKind::None: break;
  }
  pc.Out(Port(kRbr), byte);
}

void ComSetLine(Pc& pc, std::uint16_t baud, std::uint16_t dataBits, std::uint16_t stopBits,
                char parity) {
  pc.Cli();
  pc.Out(Port(kLcr), kDlab);
  if (baud < 50) baud = 50;
  if (baud > 19200) baud = 19200;
  const auto divisor = static_cast<std::uint16_t>(115200u / baud);
  pc.Out(Port(kRbr), static_cast<std::uint8_t>(divisor & 0xFF));
  pc.Out(Port(kIer), static_cast<std::uint8_t>(divisor >> 8));

  if (dataBits < 5) dataBits = 5;
  if (dataBits > 8) dataBits = 8;
  if (stopBits < 1) stopBits = 1;
  if (stopBits > 2) stopBits = 2;
  auto lcr = static_cast<std::uint8_t>((dataBits - 5) | ((stopBits - 1) << 2));

  if (parity >= 'a' && parity <= 'z') parity = static_cast<char>(parity - ('a' - 'A'));
  if (parity == 'S' || parity == 'M') {
    // Seven data bits carried in eight-bit characters, the top bit forced.
    lcr |= 0x03;
    TxAdjust = parity == 'S' ? TxAdjustKind::ClearBit7 : TxAdjustKind::SetBit7;
    RxMask = 0x7F;
  } else {
    TxAdjust = TxAdjustKind::None;
    RxMask = 0xFF;
    if (parity == 'O') {
      lcr |= 0x08;
    } else if (parity != 'N') {
      lcr |= 0x18;
    }
  }
  pc.Out(Port(kLcr), lcr);
  pc.Sti();
}

void ComGetLine(Pc& pc, std::uint16_t& baud, std::uint16_t& dataBits, std::uint16_t& stopBits,
                char& parity) {
  const std::uint8_t lcr = pc.In(Port(kLcr));
  dataBits = static_cast<std::uint16_t>((lcr & 0x03) + 5);
  stopBits = static_cast<std::uint16_t>(((lcr & 0x04) >> 2) + 1);
  parity = 'N';
  if (lcr & 0x08) parity = 'O';
  if ((lcr & 0x18) == 0x18) parity = 'E';

  pc.Cli();
  pc.Out(Port(kLcr), static_cast<std::uint8_t>(lcr | kDlab));
  const std::uint8_t high = pc.In(Port(kIer));
  const std::uint8_t low = pc.In(Port(kRbr));
  pc.Out(Port(kLcr), static_cast<std::uint8_t>(lcr & ~kDlab));
  pc.Sti();

  const unsigned divisor = (unsigned{high} << 8) | low;
  baud = static_cast<std::uint16_t>(divisor >= 6 && divisor <= 32767 ? 115200u / divisor : 0u);

  if (dataBits == 8 && parity == 'N' && TxAdjust != TxAdjustKind::None) {
    dataBits = 7;
    parity = TxAdjust == TxAdjustKind::SetBit7 ? 'M' : 'S';
  }
}

}  // namespace kestrane
