#pragma once
// The window's keys by physical position: SDL scancodes to the set-1 make
// codes of the same key on a US 101-key PC keyboard (0xE0 prefix for the grey
// keys). Pause has no single make code and is left out.
#include <SDL_scancode.h>

#include "platform/keyboard.h"

namespace kestrane {

// The key's set-1 code, or 0 for a key the PC keyboard does not have.
KeyCode SetOneCode(SDL_Scancode scancode);

}  // namespace kestrane
