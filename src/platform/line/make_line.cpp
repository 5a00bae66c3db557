#include "platform/line/make_line.h"

#include <cstdlib>

#include "platform/line/transports.h"

namespace kestrane {

namespace {

// The options after a line, each after a comma: telnet, and a modem's
// exchange=HOST:PORT and number=N.
bool ParseOptions(std::string_view options, ModemWiring& wiring, std::string& error) {
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    const std::string_view option = options.substr(0, comma);
    options = comma == std::string_view::npos ? "" : options.substr(comma + 1);
    if (option == "telnet") {
      wiring.telnet = true;
    } else if (option.rfind("exchange=", 0) == 0) {
      wiring.exchange = option.substr(9);
    } else if (option.rfind("number=", 0) == 0) {
      wiring.number = option.substr(7);
    } else {
      error = "unknown option \"" + std::string(option) +
              "\" (telnet; a modem also takes exchange=HOST:PORT, number=N)";
      return false;
    }
    if (option.back() == '=') {
      error = "option \"" + std::string(option) + "\" without a value";
      return false;
    }
  }
  if (!wiring.number.empty() && wiring.exchange.empty()) {
    error = "number= needs an exchange= to be called at";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Line> MakeLine(std::string_view what, std::string& error) {
  ModemWiring wiring;
  if (const std::size_t comma = what.find(','); comma != std::string_view::npos) {
    if (!ParseOptions(what.substr(comma + 1), wiring, error)) return nullptr;
    what = what.substr(0, comma);
  }
  const bool telnet = wiring.telnet;
  const std::size_t colon = what.find(':');
  const std::string_view kind = what.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? "" : what.substr(colon + 1);
  const bool hasArg = colon != std::string_view::npos;
  if (kind != "modem" && (!wiring.exchange.empty() || !wiring.number.empty())) {
    error = "exchange= and number= are a modem's options";
    return nullptr;
  }

  // In a browser a TCP line, and so an exchange's, is a WebSocket, through
  // Emscripten's socket emulation; no other kind of line can be opened there.
  if (kind == "tcp" && hasArg) return MakeTcpLine(arg, telnet, error);
  if (kind == "exchange" && hasArg && !telnet) return MakeExchangeLine(arg, error);
#ifdef __EMSCRIPTEN__
  if (kind == "none" && !hasArg && !telnet) return std::make_unique<NoLine>();
  error = "line \"" + std::string(what) +
          "\" cannot be opened in a browser (none, tcp:HOST:PORT, exchange:HOST:PORT/NUMBER)";
  return nullptr;
#else
  if (kind == "listen" && hasArg) return MakeListenLine(arg, telnet, error);
  if (kind == "modem") return MakeModemLine(arg, wiring, error);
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
          "\" (none, tcp:HOST:PORT, exchange:HOST:PORT/NUMBER, listen:[ADDR:]PORT, modem[:PORT], "
          "pty, tty:DEVICE, stdio, fd:N)";
  return nullptr;
#endif
}

}  // namespace kestrane
