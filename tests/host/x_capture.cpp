// Apart from the tests: Xlib's headers define None, which gtest's use too.
#include "host/x_capture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestrane {

// Asks SDL for the X11 handles behind a window and copies the server's picture of it into a
// Capture, giving 0 or false under another video driver.
unsigned long XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool CaptureWindow(SDL_Window* window, Capture& capture) {
  SDL_SysWMinfo info;
  // SDL reads this version before filling the struct, so it is set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // Waits until the server has handled the drawing requests already sent on this connection; False
  // keeps pending events queued.
  XSync(display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
  XImage* image =
      XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  // Written only after both reads succeed, so a failure leaves the caller's capture unchanged.
  capture.width = attributes.width;
  capture.height = attributes.height;
  capture.pixels.resize(static_cast<std::size_t>(capture.width) * capture.height);
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      // The mask drops bits above the low 24: 0xFF102030 becomes 0x102030.
      capture.pixels[static_cast<std::size_t>(y) * capture.width + x] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace kestrane
