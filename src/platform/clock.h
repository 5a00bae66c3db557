#pragma once
// The PC's sense of time: microseconds since the machine was switched on.
// A real clock follows the host's monotonic clock; a virtual clock moves only
// when the PC idles, straight to the next thing that falls due.
#include <cstdint>

namespace kestrane {

using Micros = std::int64_t;

class Clock {
 public:
  enum class Kind { Real, Virtual };

  explicit Clock(Kind kind);

  Kind kind() const { return kind_; }
  bool IsVirtual() const { return kind_ == Kind::Virtual; }

  // Current PC time. On the real clock this reads the host clock.
  Micros Now() const;
  // Virtual clock only: jump forward to t (never backwards).
  void AdvanceTo(Micros t);

 private:
  Kind kind_;
  Micros virtualNow_ = 0;
  std::int64_t realOrigin_ = 0;  // host monotonic nanoseconds at start
};

}  // namespace kestrane
