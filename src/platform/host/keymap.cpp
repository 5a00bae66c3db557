#include "platform/host/keymap.h"

#include "platform/host/key_positions.h"

namespace kestrane {

// SDL numbers its scancodes by the USB HID usage page.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 &&
              SDL_SCANCODE_NONUSHASH == 0x32 && SDL_SCANCODE_KP_PERIOD == 0x63 &&
              SDL_SCANCODE_NONUSBACKSLASH == 0x64 && SDL_SCANCODE_LCTRL == 0xE0 &&
              SDL_SCANCODE_RALT == 0xE6);

KeyCode SetOneCode(SDL_Scancode scancode) {
  const auto index = static_cast<int>(scancode);
  return index >= 0 && index <= 0xFFFF ? KeyByUsage(static_cast<std::uint16_t>(index)) : 0;
}

}  // namespace kestrane
