#pragma once
// The window's keys by physical position: SDL scancodes (USB HID usages) to
// the set-1 make codes of the shared key table.
#include <SDL_scancode.h>

#include "platform/keyboard.h"

namespace kestrane {

// The key's set-1 code, or 0 for a key the PC keyboard does not have.
KeyCode SetOneCode(SDL_Scancode scancode);

}  // namespace kestrane
