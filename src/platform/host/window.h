#pragma once
// The window host as the program sees it: a Host, with SDL's headers kept
// inside the host library. In the browser the window is the page (WebHost).
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/options.h"

namespace kestrane {

class Pc;

// OpenWindow's error when there is no display to show the window on.
inline constexpr const char* kNoDisplay =
    "no display: run it in a desktop session, or use --video=none with a script";

// SdlHost::Create: the window on `pc`'s screen with the picture scaled as
// `scale` says, or null with `error` set. (The page scales as the browser
// lets it and takes no `scale`.)
std::unique_ptr<Host> OpenWindow(Pc& pc, Options::Scale scale, std::string& error);

}  // namespace kestrane
