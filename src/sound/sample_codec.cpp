#include "sound/sample_codec.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "sound/sample.h"
#include "sound/sample_stream.h"

namespace kestrane {

namespace {

constexpr double kCutoffHz = 4000.0;  // below the player's Nyquist of 4.66 kHz
constexpr int kTaps = 24;             // each side of the windowed sinc, in output samples
constexpr double kEnvelopeSeconds = 0.02;
constexpr double kSilence = 0.02;   // envelope below this (of the peak) is silence
constexpr std::size_t kMinRun = 4;  // shorter zero runs are cheaper as plain bytes

// Windowed-sinc resampling to the player's rate.
std::vector<double> Resample(std::span<const double> in, int rate) {
  const double step = rate / kSampleRate;             // input samples per output sample
  const double fc = std::min(kCutoffHz / rate, 0.5);  // cycles per input sample
  const double half = kTaps * std::max(step, 1.0);
  const auto count = static_cast<std::size_t>(static_cast<double>(in.size()) / step);
  std::vector<double> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double centre = static_cast<double>(n) * step;
    const auto first = static_cast<std::ptrdiff_t>(std::ceil(centre - half));
    const auto last = static_cast<std::ptrdiff_t>(std::floor(centre + half));
    double sum = 0;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(first, 0);
         k <= last && k < static_cast<std::ptrdiff_t>(in.size()); ++k) {
      const double d = static_cast<double>(k) - centre;
      const double x = 2 * fc * d;
      const double sinc = d == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * d / half);  // Hann
      sum += in[static_cast<std::size_t>(k)] * 2 * fc * sinc * window;
    }
    out[n] = sum;
  }
  return out;
}

// Sliding maximum of |x| over n - w .. n + w.
std::vector<double> PeakAround(const std::vector<double>& x, std::size_t w) {
  std::vector<double> out(x.size());
  std::deque<std::size_t> window;  // indices of decreasing |x|
  std::size_t next = 0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    for (; next < x.size() && next <= n + w; ++next) {
      while (!window.empty() && std::abs(x[window.back()]) <= std::abs(x[next])) window.pop_back();
      window.push_back(next);
    }
    while (window.front() + w < n) window.pop_front();
    out[n] = std::abs(x[window.front()]);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> ToOneBit(std::span<const double> samples, int rate) {
  std::vector<double> x = Resample(samples, rate);
  double peak = 0;
  for (const double v : x) peak = std::max(peak, std::abs(v));
  if (peak == 0) return std::vector<std::uint8_t>(x.size(), 0);
  for (double& v : x) v /= peak;

  // The envelope: the mean over +-w/2 of the peak over +-w, never below |x|
  // at any point, and smooth enough that its own movement stays inaudible.
  const auto w = static_cast<std::size_t>(kEnvelopeSeconds * kSampleRate);
  const std::vector<double> peaks = PeakAround(x, w);
  std::vector<double> total(x.size() + 1, 0.0);  // prefix sums of the peaks
  for (std::size_t n = 0; n < x.size(); ++n) total[n + 1] = total[n] + peaks[n];
  const std::size_t h = w / 2;
  std::vector<double> envelope(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    const std::size_t from = n >= h ? n - h : 0;
    const std::size_t to = std::min(n + h, x.size() - 1);
    envelope[n] = (total[to + 1] - total[from]) / static_cast<double>(to - from + 1);
  }

  std::vector<std::uint8_t> bits(x.size());
  double error = 0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    if (envelope[n] < kSilence) {
      bits[n] = 0;
      error = 0;
      continue;
    }
    // The cone's wanted position, 0..1, centred on half the envelope.
    const double want = std::clamp(0.5 * (envelope[n] + x[n]), 0.0, 1.0) + error;
    bits[n] = want >= 0.5 ? 1 : 0;
    error = want - bits[n];
  }
  return bits;
}

std::vector<std::uint8_t> EncodeSample(std::span<const std::uint8_t> bits) {
  std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = 0;
    while (i + run < bytes.size() && bytes[i + run] == 0 && run < 0x10000) ++run;
    if (run >= kMinRun) {
      const std::size_t count = run - 1;
      stream.push_back(kRunEscape);
      stream.push_back(static_cast<std::uint8_t>(count & 0xFF));
      stream.push_back(static_cast<std::uint8_t>(count >> 8));
      i += run;
    } else {
      stream.push_back(bytes[i] == kRunEscape ? 0xFE : bytes[i]);
      ++i;
    }
  }
  return stream;
}

std::vector<std::uint8_t> DecodeSample(std::span<const std::uint8_t> stream) {
  std::vector<std::uint8_t> bits;
  SampleStream reader;
  reader.Start(stream);
  while (!reader.Exhausted()) bits.push_back(reader.NextBit() ? 1 : 0);
  return bits;
}

}  // namespace kestrane
