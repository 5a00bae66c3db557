#pragma once
// The headless host: no window, no audio device. Input comes from the script
// alone; a wait sleeps until its deadline or until a line has data.
#include "platform/host.h"

namespace kestrane {

class HeadlessHost final : public Host {
 public:
  void Pump(Pc&) override {}
  void Wait(Pc& pc, Micros deadline, std::span<const int> handles) override;
};

// Sleeps up to `micros`, waking early when one of the descriptors is readable.
void WaitForHandles(Micros micros, std::span<const int> handles);

}  // namespace kestrane
