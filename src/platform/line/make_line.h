#pragma once
// The line library's one entry: the line that a --comN=LINE option names.
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace kestrane {

// Builds the line that a --comN=LINE option names. On failure returns null and
// sets `error` to a message for the user.
std::unique_ptr<Line> MakeLine(std::string_view what, std::string& error);

}  // namespace kestrane
