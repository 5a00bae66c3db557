#pragma once
// The kinds of line that MakeLine builds, one file each, all made the same
// way: from a LineRequest, returning null and setting `error` on failure.
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace kestrane {

// A --comN=LINE taken apart: what follows its kind's name and colon, and the
// options after its commas.
struct LineRequest {
  std::string_view argument;
  bool telnet = false;
  std::string_view exchange;  // a modem's: "HOST:PORT" where numbers are dialled, or empty
  std::string_view number;    // a modem's: its own number there, or empty
};

using LineMaker = std::unique_ptr<Line> (*)(const LineRequest& request, std::string& error);

// No cable.
std::unique_ptr<Line> MakeNoLine(const LineRequest& request, std::string& error);
// "HOST:PORT": connects, and keeps reconnecting while unconnected.
std::unique_ptr<Line> MakeTcpLine(const LineRequest& request, std::string& error);
// "HOST:PORT/NUMBER": calls NUMBER at that exchange, and again whenever the
// call is busy, refused or ended.
std::unique_ptr<Line> MakeExchangeLine(const LineRequest& request, std::string& error);
// "[ADDR:]PORT": one caller at a time.
std::unique_ptr<Line> MakeListenLine(const LineRequest& request, std::string& error);
// An emulated Hayes modem; callers are answered on "[ADDR:]PORT" when given,
// and on its own number at the exchange.
std::unique_ptr<Line> MakeModemLine(const LineRequest& request, std::string& error);
// A new pseudo-terminal; its path goes to standard error.
std::unique_ptr<Line> MakePtyLine(const LineRequest& request, std::string& error);
// A serial device, by its path.
std::unique_ptr<Line> MakeTtyLine(const LineRequest& request, std::string& error);
// A connection handed over by a BBS: standard input and output, or the one
// descriptor N.
std::unique_ptr<Line> MakeStdioLine(const LineRequest& request, std::string& error);
std::unique_ptr<Line> MakeFdLine(const LineRequest& request, std::string& error);

// Host monotonic time in milliseconds, for retry intervals.
long long LineMillis();
// How long a connection may take to come up before it is given up.
constexpr long long kConnectTimeoutMillis = 3000;

}  // namespace kestrane
