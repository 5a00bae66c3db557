#pragma once
// Turns the speaker cone's one-bit levels into PCM at a host sample rate.
//
// The program toggles the cone at the timer's 9321.7 Hz; sampled naively at a
// host rate that would alias into a harsh buzz. Instead each output sample is
// the exact average of the level over its own period (a box filter on the
// timestamps, so edges between output samples fall where they belong), then
// two one-pole low-pass stages stand in for the small cone's dull response and
// a DC blocker lets a cone held out decay to silence. All filters have
// non-negative weights before the DC blocker, so the output never clips.
//
// Timing comes only from the levels' timestamps: levels delivered late by a
// busy poll loop still land at their own tick times. Render must stay behind
// the newest level it can still be given; a level older than what has been
// rendered takes effect at the first sample not yet rendered.
//
// SpeakerLevel (the PC's thread) and Render (possibly a host audio thread)
// may be called from different threads.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace kestrane {

// For the hosts that play the samples. Levels may arrive up to kSoundLag late
// (timer interrupts delivered at the next poll point), so the sound is
// rendered this far behind the PC's clock; the device's queue is kept below
// kSoundQueue.
constexpr Micros kSoundLag = 10000;
constexpr Micros kSoundQueue = 50000;
// The samples of kSoundQueue at `rate`.
constexpr std::size_t QueueRoom(int rate) {
  return static_cast<std::size_t>(rate * kSoundQueue / 1000000);
}
// How many of `rendered` new samples the device's queue takes, holding
// `queued` already, at `rate`: the newest that fit. What does not fit is the
// oldest sound, and dropping it keeps the speaker close to the picture.
constexpr std::size_t SamplesToQueue(std::size_t rendered, std::size_t queued, int rate) {
  const std::size_t room = QueueRoom(rate);
  return queued >= room ? 0 : (rendered < room - queued ? rendered : room - queued);
}

class SpeakerPcm : public SpeakerListener {
 public:
  explicit SpeakerPcm(int rate);

  void SpeakerLevel(Micros at, bool level) override;
  // Appends every sample whose period ends at or before PC time `upTo`; of
  // more than `most`, the newest `most` only (after a host's long sleep no
  // queue takes the rest), the older passing through the filters all the same.
  void Render(Micros upTo, std::vector<std::int16_t>& out, std::size_t most = SIZE_MAX);

  int rate() const { return rate_; }

 private:
  struct Change {
    Micros at;
    bool level;
  };

  // Start of output sample `n` in PC microseconds (exact, not accumulated).
  double SampleStart(std::int64_t n) const;
  std::int16_t Filter(double box);

  const int rate_;
  const double lowPass_;   // one-pole coefficient of each low-pass stage
  const double dcRetain_;  // pole of the DC blocker

  std::mutex mutex_;
  std::deque<Change> changes_;  // level changes not yet rendered, in time order
  bool level_ = false;          // level at the start of the next sample
  std::int64_t next_ = 0;       // index of the next sample to render
  double stage1_ = 0, stage2_ = 0;
  double dcIn_ = 0, dcOut_ = 0;
};

}  // namespace kestrane
