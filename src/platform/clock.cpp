/*
 * Counts host time from the clock's construction on the monotonic steady clock, cutting
 * nanoseconds to whole microseconds, while a virtual clock answers its own PC time.
 */
#include "platform/clock.h"

#include <chrono>

namespace kestrane {

namespace {
std::int64_t HostNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Clock::Clock(Kind kind) : kind_(kind), realOrigin_(HostNanos()) {}

Micros Clock::HostNow() const {
  if (kind_ == Kind::Virtual) return now_;
  return (HostNanos() - realOrigin_) / 1000;
}

}  // namespace kestrane
