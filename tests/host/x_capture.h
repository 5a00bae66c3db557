#pragma once
// What the X server shows of a window, read back from the server: the test of
// the picture as the player sees it.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kestrane {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The X window's id, or 0 when the window is not on an X server.
unsigned long XWindowOf(SDL_Window* window);

// False when the window is not on an X server or cannot be read.
bool CaptureWindow(SDL_Window* window, Capture& capture);

}  // namespace kestrane
