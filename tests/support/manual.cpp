/*
 * Picks one section out of the manual page's source, without its heading.
 */
#include "support/manual.h"

#include <fstream>

namespace kestrane::test {

std::vector<std::string> ManualSection(std::string_view title) {
  std::ifstream in(KESTRANE_SOURCE_DIR "/data/kestrane.6.in");
  const std::string heading = ".SH " + std::string(title);
  std::vector<std::string> lines;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // Tested first, so that the next heading ends the section; an unknown title gives an empty
    // list.
    if (line.rfind(".SH", 0) == 0) {
      if (inSection) break;
      inSection = line == heading;
    } else if (inSection) {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace kestrane::test
