#pragma once
// The battle's frame loop: the set-up, the steps of each frame in order, the
// end check, and the whole battle from the first frame to the result word.
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

class Pc;
struct Com;

// End codes ORed into the result word.
constexpr std::uint16_t kEndLost = 0x8000;
constexpr std::uint16_t kEndWon = 0x0001;

// One battle. `enemyName` is length-prefixed (length byte, then characters).
// The caller has set up the battle screen and installed the keyboard handler.
// Returns the result word: the battle's points ORed with the end code.
std::uint16_t RunBattle(Pc& pc, Com& com, Battle& b, const std::uint8_t* enemyName,
                        std::uint8_t battleMode);

// A battle's set-up for `battleMode`: every record of the Battle afresh but
// for what it keeps from the battle before (state/battle_state.h); `tick`,
// the timer's tick count, seeds the random generator and the frame pacing.
void ResetBattle(Battle& b, std::uint8_t battleMode, std::uint16_t tick);

// The parts of a battle, callable one at a time (tests, benchmarks).
// The entry: ResetBattle, the divide-error handler, the start byte and the
// challenge on the message line.
void BattleEntry(Pc& pc, Com& com, Battle& b, const std::uint8_t* enemyName,
                 std::uint8_t battleMode);
// One frame, all its steps but the end check, in their order.
void BattleFrame(Pc& pc, Com& com, Battle& b);
// The end check after every frame: 0 to go on, otherwise the end code.
std::uint16_t EndCheck(Pc& pc, Com& com, Battle& b);
void BattleFinish(Pc& pc, Battle& b);

}  // namespace kestrane
