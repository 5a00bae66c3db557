#pragma once
// The PC's sense of time: microseconds since the machine was switched on.
//
// PC time moves only when the PC waits, on either clock: a virtual clock
// jumps straight to what falls due next, a real clock sleeps until the host's
// clock gets there (or input comes) and then moves to that moment. So what
// the program computes takes no PC time, and a run's course depends only on
// when its waits ended and what came in then, never on how fast the host
// computed in between: a recording of those moments replays it exactly.
#include <cstdint>

namespace kestrane {

using Micros = std::int64_t;

class Clock {
 public:
  enum class Kind { Real, Virtual };

  explicit Clock(Kind kind);

  Kind kind() const { return kind_; }
  bool IsVirtual() const { return kind_ == Kind::Virtual; }

  // Current PC time.
  Micros Now() const { return now_; }
  // The host's clock on the PC's scale (the real clock reads the host's
  // monotonic clock; the virtual clock has none and answers PC time).
  Micros HostNow() const;
  // Moves PC time forward to t (never backwards).
  void AdvanceTo(Micros t) {
    if (t > now_) now_ = t;
  }

 private:
  Kind kind_;
  Micros now_ = 0;
  std::int64_t realOrigin_ = 0;  // host monotonic nanoseconds at start
};

}  // namespace kestrane
