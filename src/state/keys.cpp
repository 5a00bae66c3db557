/*
 * Holds the held-key flags and the chat queue, zeroed at start.
 */
#include "state/keys.h"

namespace kestrane {

KeyStateRecord KeyState{};
TypedKeysRecord TypedKeys{};

}  // namespace kestrane
