#pragma once
// The terminal's dialling dialog: asks for a number, has the Hayes modem dial
// it, lets the player abort or redial, ends when the carrier comes.
#include <string_view>

namespace kestrane {

class Pc;
struct ShellState;

// The number the field shows each time the dialog opens.
inline constexpr std::string_view kDefaultNumber = "555010";

void DialNumber(Pc& pc, ShellState& s);

}  // namespace kestrane
