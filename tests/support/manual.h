#pragma once
// The game's manual page as the tests read it, to check it against the
// program's own lists.
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::test {

// The lines of the section `.SH title` of the manual page's source, up to the
// next section.
std::vector<std::string> ManualSection(std::string_view title);

}  // namespace kestrane::test
