#pragma once
// Records the speaker into a 16-bit mono PCM WAV file (--wav=FILE). Listen to
// the PC's speaker with it; the file is complete once Finish has run (the
// destructor finishes at the last level heard if nobody did).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/speaker.h"
#include "platform/speaker_pcm.h"

namespace kestrane {

class WavWriter : public SpeakerListener {
 public:
  WavWriter(const std::string& path, int rate);
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False when the file could not be created or a write failed.
  bool ok() const { return ok_; }

  void SpeakerLevel(Micros at, bool level) override;
  // Renders the sound up to PC time `now`, patches the header's sizes and
  // closes the file. Later levels are ignored.
  void Finish(Micros now);

 private:
  void RenderTo(Micros t);
  void Flush();
  void WriteHeader(std::uint32_t dataBytes);

  SpeakerPcm pcm_;
  std::FILE* file_ = nullptr;
  bool ok_ = false;
  Micros rendered_ = 0;   // PC time the PCM has been rendered up to
  Micros lastLevel_ = 0;  // time of the newest level
  std::uint64_t dataBytes_ = 0;
  std::vector<std::int16_t> buffer_;
};

}  // namespace kestrane
