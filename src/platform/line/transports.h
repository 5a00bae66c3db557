#pragma once
// The kinds of line that MakeLine builds, one file each. On failure each
// returns null and sets `error`.
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace kestrane {

// "HOST:PORT": connects, and keeps reconnecting while unconnected.
std::unique_ptr<Line> MakeTcpLine(std::string_view hostPort, bool telnet, std::string& error);
// "[ADDR:]PORT": one caller at a time.
std::unique_ptr<Line> MakeListenLine(std::string_view address, bool telnet, std::string& error);
// "HOST:PORT/NUMBER": calls NUMBER at that exchange, and again whenever the
// call is busy, refused or ended.
std::unique_ptr<Line> MakeExchangeLine(std::string_view where, std::string& error);
// What a modem's line says besides its port.
struct ModemWiring {
  bool telnet = false;
  std::string_view exchange;  // "HOST:PORT" where numbers are dialled, or empty
  std::string_view number;    // its own number there, or empty
};
// An emulated Hayes modem; callers are answered on "[ADDR:]PORT" when given,
// and on its own number at the exchange.
std::unique_ptr<Line> MakeModemLine(std::string_view port, const ModemWiring& wiring,
                                    std::string& error);
// A new pseudo-terminal; its path goes to standard error.
std::unique_ptr<Line> MakePtyLine(std::string& error);
// A serial device.
std::unique_ptr<Line> MakeTtyLine(const std::string& path, std::string& error);
// A connection handed over by a BBS: reads `in`, writes `out`.
std::unique_ptr<Line> MakeFdLine(int in, int out, bool telnet, std::string& error);

// Host monotonic time in milliseconds, for retry intervals.
long long LineMillis();
// How long a connection may take to come up before it is given up.
constexpr long long kConnectTimeoutMillis = 3000;

}  // namespace kestrane
