#pragma once
#include <string>

namespace kestrane {
class Pc;
// Writes a PNG of what the display shows, at the 4:3 shape.
bool SaveScreenshot(const Pc& pc, const std::string& path);
}  // namespace kestrane
