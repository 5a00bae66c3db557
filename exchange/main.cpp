// kestrane-exchange: the telephone exchange of Kestrane's duels. See
// kestrane-exchange(8) and the README's "Running an exchange".
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange.h"

namespace {

namespace asio = boost::asio;
using kestrane::exchange::Exchange;
using kestrane::exchange::Limits;
using kestrane::exchange::Transport;
using tcp = asio::ip::tcp;

// Printed to stdout for --help, and to stderr after an unknown option or when no listener is
// given. The defaults in parentheses are plain text, not taken from Limits, so a changed default
// has to be changed here as well.
constexpr const char* kUsage =
    "Usage: kestrane-exchange [--tcp=[ADDR:]PORT] [--ws=[ADDR:]PORT] [OPTION]...\n"
    "Joins two callers of the same number: each sends the line CALL NUMBER, then\n"
    "every byte passes unchanged between them (man kestrane-exchange has the whole\n"
    "protocol). At least one of --tcp and --ws is needed; defaults in parentheses.\n"
    "\n"
    "  --tcp=[ADDR:]PORT         take calls over plain TCP, on ADDR or all addresses\n"
    "  --ws=[ADDR:]PORT          take calls over WebSocket, subprotocol binary\n"
    "  --connections=N           connections at once, in all (4096)\n"
    "  --per-address=N           connections at once from one address (16)\n"
    "  --dials=N                 connections begun by one address per minute (60)\n"
    "  --buffer=BYTES            bytes held per direction of a call (4096)\n"
    "  --rate=BYTES              bytes per second per direction of a call (16384)\n"
    "  --request-timeout=SECONDS for the request line to arrive (10)\n"
    "  --wait-timeout=SECONDS    for the second caller of a number (600)\n"
    "  --stall-timeout=SECONDS   for a caller to take what it is sent (60)\n"
    "  --help                    show this and exit\n"
    "  --version                 show the version and exit\n";

struct Listening {
  Transport transport;
  std::optional<asio::ip::address> address;  // none: every address
  unsigned short port;
};

// Takes the whole text as one decimal number: a sign, a space, trailing characters as in "80x", an
// empty text or an overflow makes it false. A number below `least` is refused only after it was
// stored, so `value` means nothing when the result is false.
bool ParseNumber(std::string_view text, std::size_t& value, std::size_t least) {
  const char* end = text.data() + text.size();
  const auto [rest, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && rest == end && !text.empty() && value >= least;
}

// "[ADDR:]PORT", ADDR a numeric IPv4 address or an IPv6 one in brackets.
bool ParseListening(Transport transport, std::string_view text, Listening& out) {
  out.transport = transport;
  std::string_view port = text;
  // The last colon parts address from port: "[::1]:7000" gives "[::1]" and "7000", while a bare
  // "7000" leaves the address unset. In ":7000" the host is empty, which make_address refuses.
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    std::string host(text.substr(0, colon));
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
      return false;  // an IPv6 address needs its brackets
    }
    boost::system::error_code ec;
    out.address = asio::ip::make_address(host, ec);
    if (ec) return false;
  }
  std::size_t value = 0;
  // The range is checked before the cast to 16 bits, which would turn 65536 into port 0.
  if (!ParseNumber(port, value, 1) || value > 65535) return false;
  out.port = static_cast<unsigned short>(value);
  return true;
}

// As many descriptors as the system lets this process have: each call
// holds two.
void RaiseDescriptorLimit() {
  // Lifts the soft limit to the hard one, which needs no privilege. A failure is ignored, and the
  // process goes on with the limit it has.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// An explicit address is tried once. Without one the IPv6 wildcard comes first and the IPv4
// wildcard after a system_error; an error from that second try, or from the explicit address, goes
// on to main, which exits with 1.
void Listen(Exchange& exchange, const Listening& listening) {
  if (listening.address) {
    exchange.Listen(listening.transport, tcp::endpoint(*listening.address, listening.port));
    return;
  }
  try {
    exchange.Listen(listening.transport, tcp::endpoint(tcp::v6(), listening.port));
  } catch (const boost::system::system_error&) {
    // No IPv6 on this machine.
    exchange.Listen(listening.transport, tcp::endpoint(tcp::v4(), listening.port));
  }
}

}  // namespace

// What escapes here is a fault: std::terminate, and its core, say where.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  Limits limits;
  std::vector<Listening> listenings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    // Without '=' the name is the whole argument, since substr takes npos as "to the end". A bare
    // "--tcp" is therefore recognised and reported as a bad value, not as an unknown option.
    const std::string_view name = arg.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : arg.substr(equals + 1);
    std::size_t number = 0;
    // Starts false when there is no '=', and the && in the branches below then skips the parsing.
    bool ok = equals != std::string_view::npos;
    // Acts as soon as the loop reaches it, so a bad option further left still ends the program
    // with 2 first.
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "kestrane-exchange " KESTRANE_VERSION "\n";
      return 0;
    } else if (name == "--tcp" || name == "--ws") {
      Listening listening{};
      ok = ok && ParseListening(name == "--tcp" ? Transport::kTcp : Transport::kWebSocket, value,
                                listening);
      // Repeated --tcp and --ws options add up, each with its own listener; for the other options
      // the last value given wins.
      if (ok) listenings.push_back(listening);
    } else if (name == "--connections") {
      ok = ok && ParseNumber(value, limits.connections, 1);
    } else if (name == "--per-address") {
      ok = ok && ParseNumber(value, limits.per_address, 1);
    } else if (name == "--dials") {
      ok = ok && ParseNumber(value, limits.dials_per_minute, 1);
    } else if (name == "--buffer") {
      // At least a request line's worth.
      ok = ok && ParseNumber(value, limits.buffer, 256);
    } else if (name == "--rate") {
      ok = ok && ParseNumber(value, limits.rate, 1);
    } else if (name == "--request-timeout" || name == "--wait-timeout" ||
               name == "--stall-timeout") {
      // At most one day, 86400 seconds. The assignments below also run for a refused number, but
      // the !ok check then ends the program before the limits are used.
      ok = ok && ParseNumber(value, number, 1) && number <= 24 * 3600;
      const auto seconds = std::chrono::seconds(number);
      if (name == "--request-timeout") limits.request_timeout = seconds;
      if (name == "--wait-timeout") limits.wait_timeout = seconds;
      if (name == "--stall-timeout") limits.stall_timeout = seconds;
    } else {
      std::cerr << "kestrane-exchange: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    if (!ok) {
      std::cerr << "kestrane-exchange: bad value in " << arg << "\n";
      return 2;
    }
  }
  if (listenings.empty()) {
    std::cerr << "kestrane-exchange: nothing to listen on: give --tcp= or --ws=\n" << kUsage;
    return 2;
  }

  // A write to a connection the peer has closed then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  RaiseDescriptorLimit();
  // The hint 1 tells Asio that a single thread runs the context, here main's own call of run. It
  // is declared before the exchange and the signal set so that it outlives both.
  asio::io_context io(1);
  Exchange exchange(io, limits, [](const std::string& line) {
    // Prefix, text and newline are joined first and handed over in one fwrite rather than in three
    // pieces.
    const std::string whole = "kestrane-exchange: " + line + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
  });
  try {
    // One listener that cannot be opened ends the program, even if those before it succeeded.
    for (const Listening& listening : listenings) Listen(exchange, listening);
  } catch (const boost::system::system_error& e) {
    std::cerr << "kestrane-exchange: cannot listen: " << e.what() << "\n";
    return 1;
  }
  asio::signal_set signals(io, SIGTERM, SIGINT);
  // Waits once, so only the first SIGTERM or SIGINT calls Shutdown. The set stays registered until
  // main returns, so a second signal does not kill the process by its default action. An error
  // code means that the wait was cancelled.
  signals.async_wait([&exchange](const boost::system::error_code& ec, int) {
    if (!ec) exchange.Shutdown();
  });
  // Returns when no work is left. The pending signal wait counts as work, which keeps an exchange
  // without callers running.
  io.run();
  std::fputs("kestrane-exchange: stopped\n", stderr);
  return 0;
}
