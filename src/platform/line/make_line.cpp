#include "platform/line/line.h"

namespace kestrane {

std::unique_ptr<Line> MakeLine(std::string_view what, std::string& error) {
  if (what == "none") return std::make_unique<NoLine>();
  error = "unknown line \"" + std::string(what) + "\"";
  return nullptr;
}

}  // namespace kestrane
