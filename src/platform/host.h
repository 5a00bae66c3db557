#pragma once
// A host shows the PC's screen, feeds it keys and plays its speaker: the SDL
// window, or nothing at all for headless runs.
#include <span>
#include <string>

#include "platform/clock.h"

namespace kestrane {

class Pc;

class Host {
 public:
  virtual ~Host() = default;

  // Called at poll points: hand input to the PC (keys, a close request) and
  // refresh the picture when it is due.
  virtual void Pump(Pc& pc) = 0;
  // Real clock only: sleep until PC time `deadline`, or until input arrives
  // or one of the descriptors becomes readable.
  virtual void Wait(Pc& pc, Micros deadline, std::span<const int> handles) = 0;
};

}  // namespace kestrane
