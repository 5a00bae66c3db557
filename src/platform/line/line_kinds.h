#pragma once
// Every kind of line a --comN=LINE may name, in one table: how it is written,
// where it can be opened, what makes it and what --help says of it. The
// factory, its error messages and the usage follow this table; the README
// and the manual page list its lines in its order.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/transports.h"

namespace kestrane {

// The programs a line can be opened in, as bits.
enum LineHost : std::uint8_t { kNativeProgram = 1, kBrowser = 2 };
constexpr std::uint8_t kEveryHost = kNativeProgram | kBrowser;
#ifdef __EMSCRIPTEN__
constexpr LineHost kThisHost = kBrowser;
// A browser's build holds no maker of a line it cannot open.
#define KESTRANE_NATIVE_MAKER(maker) nullptr
#else
constexpr LineHost kThisHost = kNativeProgram;
#define KESTRANE_NATIVE_MAKER(maker) maker
#endif

// Whether the kind's name is followed by a colon and an argument.
enum class LineArgument { None, Required, Optional };

struct LineKind {
  std::string_view name;
  LineArgument argument;
  std::string_view form;   // how the argument is written, for the user
  bool telnet;             // takes ,telnet
  std::uint8_t hosts;      // LineHost bits
  LineMaker make;          // null where this build cannot open it
  std::string_view usage;  // for --help, lines of at most 54 characters

  // "tcp:HOST:PORT", "modem[:PORT]", "pty".
  std::string Written() const {
    std::string text(name);
    if (argument == LineArgument::Required) text.append(":").append(form);
    if (argument == LineArgument::Optional) text.append("[:").append(form).append("]");
    return text;
  }
  constexpr bool OpensHere() const { return (hosts & kThisHost) != 0; }
};

inline constexpr std::array kLineKinds = {
    LineKind{"none", LineArgument::None, "", false, kEveryHost, MakeNoLine,
             "no cable: bytes sent vanish, nothing arrives"},
    LineKind{"tcp", LineArgument::Required, "HOST:PORT", true, kEveryHost, MakeTcpLine,
             "connects to a listening peer, again while unconnected"},
    LineKind{"exchange", LineArgument::Required, "HOST:PORT/NUMBER", false, kEveryHost,
             MakeExchangeLine, "calls NUMBER at an exchange, joined with its other\ncaller"},
    LineKind{"listen", LineArgument::Required, "[ADDR:]PORT", true, kNativeProgram,
             KESTRANE_NATIVE_MAKER(MakeListenLine),
             "accepts one peer at a time; another after a hang-up"},
    LineKind{"pty", LineArgument::None, "", false, kNativeProgram,
             KESTRANE_NATIVE_MAKER(MakePtyLine),
             "a new pseudo-terminal, its path on standard error"},
    LineKind{"tty", LineArgument::Required, "DEVICE", false, kNativeProgram,
             KESTRANE_NATIVE_MAKER(MakeTtyLine), "a serial device (/dev/...)"},
    LineKind{"modem", LineArgument::Optional, "PORT", true, kNativeProgram,
             KESTRANE_NATIVE_MAKER(MakeModemLine),
             "a Hayes modem: ATD HOST:PORT dials, callers ring on\nPORT; ,exchange=HOST:PORT "
             "dials numbers there,\n,number=N answers N there"},
    LineKind{"stdio", LineArgument::None, "", true, kNativeProgram,
             KESTRANE_NATIVE_MAKER(MakeStdioLine),
             "a BBS's caller on standard input and output (a door)"},
    LineKind{"fd", LineArgument::Required, "N", true, kNativeProgram,
             KESTRANE_NATIVE_MAKER(MakeFdLine), "a BBS's caller on descriptor N (a door)"},
};
#undef KESTRANE_NATIVE_MAKER

}  // namespace kestrane
