#pragma once
// The headless host: no window, no audio device. Input comes from the script
// alone; a wait sleeps until its deadline or until a line has data.
#include <csignal>

#include "platform/host.h"

namespace kestrane {

class HeadlessHost final : public Host {
 public:
  void Pump(Pc&) override {}
  void Wait(Pc& pc, Micros deadline, std::span<const int> handles) override;
};

// The signals that ask the program to end in order.
inline constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Sleeps up to `micros`, waking early when one of the descriptors is readable
// or a signal is handled; `during` is the signal mask while asleep.
void WaitForHandles(Micros micros, std::span<const int> handles, const sigset_t* during = nullptr);

}  // namespace kestrane
