#include "platform/speaker_pcm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrane {

namespace {
// Each low-pass stage; two together fall 3 dB near 2.9 kHz, damp the 4.66 kHz
// idle whine of a half-filled bit stream by 6 dB and the 9.3 kHz bit clock by
// 14 dB, about as dull as a small cone in a PC case.
constexpr double kLowPassHz = 4500.0;
constexpr double kDcBlockHz = 20.0;
// The DC blocker's output stays within -1..1; leave some headroom.
constexpr double kFullScale = 0.75 * 32767.0;

double OnePole(double hz, int rate) { return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate); }
}  // namespace

SpeakerPcm::SpeakerPcm(int rate)
    : rate_(rate),
      lowPass_(OnePole(std::min(kLowPassHz, 0.4 * rate), rate)),
      dcRetain_(1.0 - OnePole(kDcBlockHz, rate)) {}

void SpeakerPcm::SpeakerLevel(Micros at, bool level) {
  std::lock_guard lock(mutex_);
  changes_.push_back({at, level});
}

double SpeakerPcm::SampleStart(std::int64_t n) const {
  return static_cast<double>(n) * 1e6 / rate_;
}

std::int16_t SpeakerPcm::Filter(double box) {
  stage1_ += lowPass_ * (box - stage1_);
  stage2_ += lowPass_ * (stage1_ - stage2_);
  dcOut_ = stage2_ - dcIn_ + dcRetain_ * dcOut_;
  dcIn_ = stage2_;
  const double value = std::clamp(dcOut_ * kFullScale, -32767.0, 32767.0);
  return static_cast<std::int16_t>(std::lround(value));
}

void SpeakerPcm::Render(Micros upTo, std::vector<std::int16_t>& out, std::size_t most) {
  std::lock_guard lock(mutex_);
  const double limit = static_cast<double>(upTo);
  // Samples next_ to `last` are due: their periods end by `limit`. Of them,
  // the oldest beyond `most` pass through the filters only.
  const auto endsBy = [&](std::int64_t n) { return SampleStart(n + 1) <= limit; };
  std::int64_t last =
      std::max(next_ - 1, static_cast<std::int64_t>(std::floor(limit * rate_ / 1e6)) - 1);
  while (last >= next_ && !endsBy(last)) --last;
  while (endsBy(last + 1)) ++last;
  const auto due = static_cast<std::size_t>(last + 1 - next_);
  std::size_t unkept = due > most ? due - most : 0;
  for (;;) {
    const double start = SampleStart(next_);
    const double end = SampleStart(next_ + 1);
    if (end > limit) break;
    // Time the cone spent out during this sample's period.
    double outTime = 0;
    double t = start;
    while (!changes_.empty() && static_cast<double>(changes_.front().at) < end) {
      const double at = std::max(static_cast<double>(changes_.front().at), t);
      if (level_) outTime += at - t;
      t = at;
      level_ = changes_.front().level;
      changes_.pop_front();
    }
    if (level_) outTime += end - t;
    const std::int16_t sample = Filter(outTime / (end - start));
    if (unkept > 0) {
      --unkept;
    } else {
      out.push_back(sample);
    }
    ++next_;
  }
}

}  // namespace kestrane
