#pragma once
// The window host as the program sees it: a Host, with SDL's headers kept
// inside the host library. In the browser the window is the page (WebHost).
#include <memory>
#include <string>

#include "platform/host.h"

namespace kestrane {

class Pc;

// OpenWindow's error when there is no display to show the window on.
inline constexpr const char* kNoDisplay =
    "no display: run it in a desktop session, or use --video=none with a script";

// SdlHost::Create: the window on `pc`'s screen, or null with `error` set.
std::unique_ptr<Host> OpenWindow(Pc& pc, std::string& error);

}  // namespace kestrane
