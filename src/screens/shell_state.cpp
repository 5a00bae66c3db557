/*
 * Small helpers over the shared shell state for the modem status register, the door setting and
 * sending text lines.
 */
#include "screens/shell_state.h"

#include "link/com.h"
#include "platform/pc.h"

namespace kestrane {

std::uint16_t ModemStatusPort(std::uint16_t port) {
  return static_cast<std::uint16_t>(kPortTable[static_cast<std::size_t>(ComIndex(port))].base +
                                    Uart::kMsr);
}

bool IsDoor(const ShellState& s) { return s.Settings.BbsDoor == 1; }

void ReadModemStatus(Pc& pc, ShellState& s) {
  s.ModemStatus = pc.In(ModemStatusPort(s.Settings.Port));
}

// Five "~" make a 1500 ms pause; an empty text still sends the carriage return.
void SendLine(Pc& pc, Com& com, std::string_view text) {
  for (char ch : text) {
    if (ch == '~') {
      pc.Delay(300);
    } else {
      ComSend(pc, com, static_cast<std::uint8_t>(ch));
    }
  }
  ComSend(pc, com, '\r');
}

}  // namespace kestrane
