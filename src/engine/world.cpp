#include "engine/world.h"

namespace kestrane {

ObjectTableType ObjectTable{};

}  // namespace kestrane
