#include "sound/sample.h"

#include "sound/sample_data.h"
#include "sound/sample_stream.h"

namespace kestrane {

namespace {

constexpr std::uint8_t kSpeakerBits = 0x03;  // timer-2 gate and speaker data
constexpr std::uint8_t kSpeakerData = 0x02;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kChannel0Mode3 = 0x36;  // channel 0, low then high byte, square wave
constexpr std::uint8_t kEndOfInterrupt = 0x20;

struct SamplePlayer {
  SampleStream Sample;
  std::uint8_t SpeakerOff = 0;
  std::uint8_t SpeakerOn = 0;
  bool Finished = false;
  Vector OldTimerVector;
};

// Every timer tick while the sample plays: one bit to the speaker. The BIOS
// handler is not chained, so its tick count stands still meanwhile.
void SampleTick(Pc& pc, void* context) {
  auto& player = *static_cast<SamplePlayer*>(context);
  if (player.Sample.Exhausted()) {
    player.Finished = true;
  } else {
    pc.Out(Pc::kSystemControl, player.Sample.NextBit() ? player.SpeakerOn : player.SpeakerOff);
  }
  pc.Out(Pc::kPicCommand, kEndOfInterrupt);
}

void ProgramTimer(Pc& pc, std::uint16_t divisor) {
  pc.Out(Pc::kPitControl, kChannel0Mode3);
  pc.Out(Pc::kPitChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  pc.Out(Pc::kPitChannel0, static_cast<std::uint8_t>(divisor >> 8));
}

}  // namespace

void PlaySample(Pc& pc, std::span<const std::uint8_t> stream) {
  SamplePlayer player;
  // The cone follows the data bit alone, not timer 2.
  pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(pc.In(Pc::kSystemControl) & ~kSpeakerBits));
  player.SpeakerOff = pc.In(Pc::kSystemControl);
  player.SpeakerOn = static_cast<std::uint8_t>(player.SpeakerOff + kSpeakerData);
  player.Sample.Start(stream);

  pc.Cli();
  player.OldTimerVector = pc.GetVector(kTimerVector);
  pc.SetVector(kTimerVector, {&SampleTick, &player});
  ProgramTimer(pc, kSampleDivisor);
  pc.Sti();

  // A program asked to end (its window closed, a signal) stops the sound
  // rather than keep the one who asked waiting for it.
  while (!player.Finished && !pc.QuitRequested()) pc.Idle();

  pc.Cli();
  ProgramTimer(pc, 0);  // 65536: the standard 18.2 Hz tick
  pc.SetVector(kTimerVector, player.OldTimerVector);
  pc.Sti();
}

void PlaySample(Pc& pc) { PlaySample(pc, kSampleData); }

bool DesqviewPresent(Pc& pc) { return pc.SetDate(1, 0x4445, 0x5351) != 255; }

}  // namespace kestrane
