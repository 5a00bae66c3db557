#pragma once
// The serial driver shared by the shell and the battle engine: interrupt-driven
// receive into its ring, polled send one byte at a time, XON/XOFF flow control
// towards the other computer, mark and space parity in software.
//
// One Com object, owned by the shell, serves the whole run; the shell hands it
// to the battle. While it is open its two interrupt handlers (the port's
// receive interrupt and the timer-tick XonWatch) are bound to it, so it stays
// in place until ComClose.
#include <array>
#include <cstdint>

#include "platform/pc.h"
#include "platform/uart.h"

namespace kestrane {

// The receive ring's highest index: 501 bytes.
constexpr std::uint16_t kRxMaxIndex = 500;

// One serial port: where its UART sits and how its IRQ reaches the CPU.
struct ComPort {
  std::uint16_t base;    // UART base port
  std::uint16_t vector;  // interrupt vector of its IRQ
  std::uint16_t mask;    // ANDed into the 8259's mask register to open the IRQ
  std::uint16_t eoi;     // the 8259's specific end-of-interrupt for that IRQ
};

inline constexpr std::array<ComPort, 4> kPortTable = {{
    {Pc::kComBase[0], 0x0C, 0xEF, 0x64},  // COM1, IRQ 4
    {Pc::kComBase[1], 0x0B, 0xF7, 0x63},  // COM2, IRQ 3
    {Pc::kComBase[2], 0x0C, 0xEF, 0x64},  // COM3, IRQ 4
    {Pc::kComBase[3], 0x0B, 0xF7, 0x63},  // COM4, IRQ 3
}};

// The port a settings number stands for: 1, 2 and 3 are COM1 to COM3, any
// other number COM4. Its index in kPortTable and among the PC's UARTs.
constexpr int ComIndex(std::uint16_t port) { return port >= 1 && port <= 3 ? port - 1 : 3; }

enum class TxAdjustKind : std::uint8_t { None, SetBit7, ClearBit7 };

// The driver's state. The Com operations below are its only writers (the
// receive ring's write index and paused flag: the receive interrupt alone).
struct Com {
  // The receive ring: filled by the receive interrupt, emptied by ComReceive.
  // No overflow check: a byte arriving when it is full overwrites unread ones.
  std::array<std::uint8_t, kRxMaxIndex + 1> RxBuffer{};
  std::uint16_t RxRead = 0;     // next byte to take
  std::uint16_t RxWrite = 0;    // next free place
  std::uint8_t RxFlag = 0;      // 1 after a received XOFF, 0 after an XON; nothing reads it
  std::uint16_t XoffLevel = 0;  // XOFF goes out when the free space is at most this
  std::uint16_t XonLevel = 0;   // XON goes out when the unread count is at most this

  ComPort CurrentPort = kPortTable[0];  // COM1's until an open
  bool Installed = false;
  Vector SavedPortVector;
  Vector SavedTickVector;
  TxAdjustKind TxAdjust = TxAdjustKind::None;
  std::uint8_t RxMask = 0xFF;
  bool XonWatchOn = false;
};

// The line's format as its UART is set.
struct LineFormat {
  std::uint16_t Baud = 0;  // 0 for a divisor outside 6..32767
  std::uint16_t DataBits = 8;
  std::uint16_t StopBits = 1;
  char Parity = 'N';  // N, O, E, or M and S for mark and space parity
};

// Empties the ring and takes the flow-control levels, then installs the driver
// on the port ComIndex(`port`) unless it is installed.
void ComOpen(Pc& pc, Com& com, std::uint16_t port, std::uint16_t xoffLevel, std::uint16_t xonLevel);
void ComClose(Pc& pc, Com& com);
// The next byte of the ring, or 0 when it is empty; never waits.
std::uint8_t ComReceive(Pc& pc, Com& com);
// Sends one byte once the transmitter takes it, with the parity adjustment.
void ComSend(Pc& pc, Com& com, std::uint8_t byte);
void ComSetLine(Pc& pc, Com& com, std::uint16_t baud, std::uint16_t dataBits,
                std::uint16_t stopBits, char parity);
LineFormat ComGetLine(Pc& pc, const Com& com);
// The UART base port of the port in use, for the battle's own transmit path.
std::uint16_t ComPortBase(const Com& com);

}  // namespace kestrane
