/*
 * Turns the text of a line option into a line object, driven by the kLineKinds table. The text is
 * cut at its first comma into line and options, then at the first colon into name and argument;
 * the name picks a table row, and that row's maker builds the line. Checks run in sequence, and
 * the first to fail sets the error and yields null before any maker runs. The same table, filtered
 * by what this build opens, supplies the lists in the error messages and the help text.
 */
#include "platform/line/make_line.h"

#include <algorithm>

#include "platform/line/line_kinds.h"

namespace kestrane {

namespace {

// The options after a line, each after a comma: telnet, and a modem's
// exchange=HOST:PORT and number=N.
bool ParseOptions(std::string_view options, LineRequest& request, std::string& error) {
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    const std::string_view option = options.substr(0, comma);
    // Without a further comma the rest becomes empty and ends the loop, so "telnet," passes, while
    // ",,telnet" has an empty first option and is reported as unknown.
    options = comma == std::string_view::npos ? "" : options.substr(comma + 1);
    if (option == "telnet") {
      request.telnet = true;
    } else if (option.rfind("exchange=", 0) == 0) {
      request.exchange = option.substr(9);
    } else if (option.rfind("number=", 0) == 0) {
      request.number = option.substr(7);
    } else {
      error = "unknown option \"" + std::string(option) +
              "\" (telnet; a modem also takes exchange=HOST:PORT, number=N)";
      return false;
    }
    // An empty option has already failed as unknown, so back() has a character to read.
    if (option.back() == '=') {
      error = "option \"" + std::string(option) + "\" without a value";
      return false;
    }
  }
  // Tested after the loop, so number= may come before or after exchange=.
  if (!request.number.empty() && request.exchange.empty()) {
    error = "number= needs an exchange= to be called at";
    return false;
  }
  return true;
}

// The lines this build opens, as they are written; with `telnet` the names
// of those that take ,telnet.
std::string OpenedHere(bool telnet) {
  std::string list;
  for (const LineKind& kind : kLineKinds) {
    if (!kind.OpensHere() || (telnet && !kind.telnet)) continue;
    if (!list.empty()) list += ", ";
    list += telnet ? std::string(kind.name) : kind.Written();
  }
  return list;
}

const LineKind* FindKind(std::string_view name) {
  const auto kind = std::find_if(kLineKinds.begin(), kLineKinds.end(),
                                 [&](const LineKind& k) { return k.name == name; });
  return kind == kLineKinds.end() ? nullptr : &*kind;
}

}  // namespace

std::unique_ptr<Line> MakeNoLine(const LineRequest&, std::string&) {
  return std::make_unique<NoLine>();
}

std::unique_ptr<Line> MakeLine(std::string_view what, std::string& error) {
  LineRequest request;
  // Options go first: in "modem,exchange=h:5" the colon search would otherwise give the name
  // "modem,exchange=h".
  if (const std::size_t comma = what.find(','); comma != std::string_view::npos) {
    if (!ParseOptions(what.substr(comma + 1), request, error)) return nullptr;
    what = what.substr(0, comma);
  }
  const std::size_t colon = what.find(':');
  const std::string_view name = what.substr(0, colon);
  const bool hasArgument = colon != std::string_view::npos;
  if (hasArgument) request.argument = what.substr(colon + 1);
  if (name != "modem" && (!request.exchange.empty() || !request.number.empty())) {
    error = "exchange= and number= are a modem's options";
    return nullptr;
  }

  const LineKind* kind = FindKind(name);
  if (kind == nullptr) {
    error = "unknown line \"" + std::string(what) + "\" (" + OpenedHere(false) + ")";
    return nullptr;
  }
  // This must precede the call of make, which is null in a browser build for the native-only
  // kinds.
  if (!kind->OpensHere()) {
    error = "line \"" + std::string(what) + "\" cannot be opened in a browser (" +
            OpenedHere(false) + ")";
    return nullptr;
  }
  // A bare colon counts as an argument, so "tcp:" passes here and its maker gets an empty one; an
  // Optional kind passes either way.
  if ((kind->argument == LineArgument::Required && !hasArgument) ||
      (kind->argument == LineArgument::None && hasArgument)) {
    error = "line \"" + std::string(what) + "\" is written " + kind->Written();
    return nullptr;
  }
  if (request.telnet && !kind->telnet) {
    error = "telnet needs a connection line (" + OpenedHere(true) + ")";
    return nullptr;
  }
  return kind->make(request, error);
}

// For example, "tcp:HOST:PORT" has 13 characters and gets 11 blanks, while
// "exchange:HOST:PORT/NUMBER" has 25 and pushes its usage to the next line. A form of exactly 24
// wraps too, as no gap would remain.
std::string LineUsage() {
  // The form in a column of 24, the usage after it; a longer form has its
  // usage on the lines below.
  constexpr std::size_t kFormColumn = 24;
  const std::string indent(2 + kFormColumn, ' ');
  std::string usage = "LINE is one of:\n";
  for (const LineKind& kind : kLineKinds) {
    if (!kind.OpensHere()) continue;
    const std::string form = kind.Written();
    usage += "  " + form;
    usage +=
        form.size() < kFormColumn ? std::string(kFormColumn - form.size(), ' ') : "\n" + indent;
    for (const char c : kind.usage) usage += c == '\n' ? "\n" + indent : std::string(1, c);
    usage += "\n";
  }
  return usage + "  add ,telnet to speak telnet (" + OpenedHere(true) + ")\n";
}

}  // namespace kestrane
