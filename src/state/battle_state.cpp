/*
 * Applies small updates to the battle's plain records: per-frame energy recovery, random star
 * placement and queueing of message text.
 */
#include "state/battle_state.h"

namespace kestrane {

void Regenerate(BattleStateRecord& s) {
  if (s.Shields != kShieldsFull) {
    const std::uint16_t out = s.ShieldRegenPattern & 1;
    // Bit 0 re-enters at bit 15, so a single set bit yields one shield point per 16 calls below
    // full.
    s.ShieldRegenPattern = static_cast<std::uint16_t>((s.ShieldRegenPattern >> 1) | (out << 15));
    s.Shields = static_cast<std::uint16_t>(s.Shields + out);
  }
  if (s.LaserEnergy != kLaserFull) ++s.LaserEnergy;
}

void ScatterStars(StarField& stars, RandStateRecord& rand) {
  for (Star& s : stars) {
    s.x = HalfRandom(rand);
    do {
      // Redraws y alone until it lies in -8960..9215.
      s.y = HalfRandom(rand);
    } while (s.y < -35 * 256 || s.y >= 36 * 256);
    Random(rand);  // one more value per star, unused
  }
}

void QueueChar(MessageLineState& m, std::uint8_t byte) {
  m.MessageRing[m.MsgWrite] = byte;
  m.MsgWrite = static_cast<std::uint16_t>((m.MsgWrite + 1) % kMessageRingSize);
}

void QueueMessage(MessageLineState& m, const char* text) {
  for (; *text != 0; ++text) QueueChar(m, static_cast<std::uint8_t>(*text));
}

}  // namespace kestrane
