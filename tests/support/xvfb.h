#pragma once
// An X server of a test's own (Xvfb), on a display number it picks itself, so
// that tests side by side never share one, and whose keymap a test may change:
// started with -noreset, it keeps a keymap loaded by setxkbmap (without, it
// goes back to the US keymap whenever its last client leaves).
#include <sys/types.h>

#include <string>

namespace kestrane::test {

class Xvfb {
 public:
  // Starts the server; on failure display() is empty and reason() says why.
  Xvfb();
  // Ends the server.
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Whether Xvfb is installed at all.
  static bool Installed();

  const std::string& display() const { return display_; }  // ":N"
  const std::string& reason() const { return reason_; }

 private:
  pid_t server_ = -1;
  std::string display_;
  std::string reason_;
};

// Whether `tool` is on the PATH (setxkbmap, xdotool, xprop).
bool HasTool(const std::string& tool);

}  // namespace kestrane::test
