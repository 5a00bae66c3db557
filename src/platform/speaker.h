#pragma once
// The PC loudspeaker behind port 0x61: bit 0 gates timer 2 onto it, bit 1 is
// the speaker-data level. The program drives the cone by toggling bit 1 from a
// timer interrupt; the level is taken at each timer interrupt, with the tick's
// own time, and handed to whoever listens (the host's audio, a WAV file).
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace kestrane {

class SpeakerListener {
 public:
  virtual ~SpeakerListener() = default;
  // The cone's level (true = out) from time `at` on.
  virtual void SpeakerLevel(Micros at, bool level) = 0;
};

class Speaker {
 public:
  void AddListener(SpeakerListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(SpeakerListener* listener) { std::erase(listeners_, listener); }
  // Port 0x61 was written at time `at`.
  void Write(std::uint8_t port61, Micros at);
  bool level() const { return level_; }

 private:
  std::vector<SpeakerListener*> listeners_;
  bool level_ = false;
};

}  // namespace kestrane
