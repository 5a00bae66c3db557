#pragma once
// The screen fixture with the shell's state, for the tests of the shell's
// screens.
#include "screens/shell_state.h"
#include "support/screen_fixture.h"

namespace kestrane {

using ScreenTest = ScreenTestOf<ShellState>;

}  // namespace kestrane
