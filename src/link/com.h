#pragma once
// The serial driver shared by the shell and the battle engine: interrupt-driven
// receive into a ring that the caller owns, polled send one byte at a time,
// XON/XOFF flow control towards the other computer, mark and space parity in
// software. Its state is static storage for the whole run.
#include <cstdint>

namespace kestrane {

class Pc;

void ComOpen(Pc& pc, std::uint16_t port, std::uint8_t* buffer, std::uint16_t maxIndex,
             std::uint16_t& rxRead, std::uint16_t& rxWrite, std::uint16_t xoffLevel,
             std::uint16_t xonLevel, std::uint8_t& rxFlag);
void ComClose(Pc& pc);
void ComReceive(Pc& pc, std::uint16_t& result);
void ComSend(Pc& pc, std::uint8_t byte);
void ComSetLine(Pc& pc, std::uint16_t baud, std::uint16_t dataBits, std::uint16_t stopBits,
                char parity);
void ComGetLine(Pc& pc, std::uint16_t& baud, std::uint16_t& dataBits, std::uint16_t& stopBits,
                char& parity);
void ComTransmit(Pc& pc, std::uint8_t byte);
// The UART base port of the port in use, for the battle's own transmit path.
std::uint16_t ComPortBase();

}  // namespace kestrane
