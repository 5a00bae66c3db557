#pragma once
// The line library's entry: the line that a --comN=LINE option names, and
// the usage of LINE.
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace kestrane {

// Builds the line that a --comN=LINE option names. On failure returns null and
// sets `error` to a message for the user.
std::unique_ptr<Line> MakeLine(std::string_view what, std::string& error);

// The usage's list of the lines this build opens, for --help.
std::string LineUsage();

}  // namespace kestrane
