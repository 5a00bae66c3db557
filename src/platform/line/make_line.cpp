#include "platform/line/make_line.h"

#include <cstdlib>

#include "platform/line/transports.h"

namespace kestrane {

std::unique_ptr<Line> MakeLine(std::string_view what, std::string& error) {
  bool telnet = false;
  if (const std::size_t comma = what.find(','); comma != std::string_view::npos) {
    if (what.substr(comma + 1) != "telnet") {
      error = "unknown option \"" + std::string(what.substr(comma + 1)) + "\" (only telnet)";
      return nullptr;
    }
    telnet = true;
    what = what.substr(0, comma);
  }
  const std::size_t colon = what.find(':');
  const std::string_view kind = what.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? "" : what.substr(colon + 1);
  const bool hasArg = colon != std::string_view::npos;

  // In a browser a TCP line is a WebSocket, through Emscripten's socket
  // emulation; no other kind of line can be opened there.
  if (kind == "tcp" && hasArg) return MakeTcpLine(arg, telnet, error);
#ifdef __EMSCRIPTEN__
  if (kind == "none" && !hasArg && !telnet) return std::make_unique<NoLine>();
  error = "line \"" + std::string(what) + "\" cannot be opened in a browser (none, tcp:HOST:PORT)";
  return nullptr;
#else
  if (kind == "listen" && hasArg) return MakeListenLine(arg, telnet, error);
  if (kind == "modem") return MakeModemLine(arg, telnet, error);
  if (kind == "stdio" && !hasArg) return MakeFdLine(0, 1, telnet, error);
  if (kind == "fd" && hasArg) {
    const std::string digits(arg);
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      error = "bad descriptor \"" + digits + "\"";
      return nullptr;
    }
    const int fd = std::atoi(digits.c_str());
    return MakeFdLine(fd, fd, telnet, error);
  }
  if (telnet) {
    error = "telnet needs a connection line (tcp, listen, modem, stdio, fd)";
    return nullptr;
  }
  if (kind == "none" && !hasArg) return std::make_unique<NoLine>();
  if (kind == "pty" && !hasArg) return MakePtyLine(error);
  if (kind == "tty" && hasArg) return MakeTtyLine(std::string(arg), error);
  error = "unknown line \"" + std::string(what) +
          "\" (none, tcp:HOST:PORT, listen:[ADDR:]PORT, modem[:PORT], pty, tty:DEVICE, stdio, "
          "fd:N)";
  return nullptr;
#endif
}

}  // namespace kestrane
