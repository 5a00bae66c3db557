#include "platform/speaker.h"

namespace kestrane {

void Speaker::Write(std::uint8_t port61, Micros at) {
  // With the timer-2 gate on, the cone follows timer 2's square wave, which
  // nothing in the program uses; only the plain data level is modelled.
  const bool level = (port61 & 0x03) == 0x02;
  if (level == level_) return;
  level_ = level;
  for (auto* listener : listeners_) listener->SpeakerLevel(at, level);
}

}  // namespace kestrane
