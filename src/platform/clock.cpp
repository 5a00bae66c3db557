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

Micros Clock::Now() const {
  if (kind_ == Kind::Virtual) return virtualNow_;
  return (HostNanos() - realOrigin_) / 1000;
}

void Clock::AdvanceTo(Micros t) {
  if (kind_ == Kind::Virtual && t > virtualNow_) virtualNow_ = t;
}

}  // namespace kestrane
