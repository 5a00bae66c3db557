/*
 * Checks how the shell's settings are packed into the battle mode and how a battle's result word
 * is booked into the score table. A ShellState is filled by hand, passed to BuildBattleMode or
 * BookResult, and its score rows and Bookings list are then compared. A booking changes both: the
 * running totals in Scores and an entry in Bookings that holds just that battle's counts.
 */
#include "screens/play.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "battle/battle.h"
#include "screens/shell_state.h"
#include "state/battle_state.h"

namespace kestrane {
namespace {

// The parts add up to 172 in Single. Enemies is still 3 in the second half, yet the result is 1,
// so a Duel leaves the enemy count out.
TEST(PlayTest, BattleModeBitByBit) {
  ShellState s;
  s.Settings.WarMode = kWarSingle;
  s.Settings.KeyDamp = 1;
  s.EnemyKeyDamp = true;
  s.Settings.FrameRate = 2;
  s.Settings.Enemies = 3;
  EXPECT_EQ(BuildBattleMode(s), 0 + 4 + 8 + 32 + 128);
  s.Settings.WarMode = kWarDuel;
  s.Settings.KeyDamp = 0;
  s.EnemyKeyDamp = false;
  s.Settings.FrameRate = 0;
  EXPECT_EQ(BuildBattleMode(s), 1);
}

TEST(PlayTest, SingleBooking) {
  ShellState s;
  s.Settings.WarMode = kWarSingle;
  s.ScoreIndex = 3;
  // The result word carries the loss flag and the kill count together, here a loss with 12 kills.
  // ScoreIndex counts from 1, so index 3 lands in row 2.
  BookResult(s, kEndLost | 12);
  EXPECT_EQ(s.Scores.Deaths[2], 1);
  EXPECT_EQ(s.Scores.Kills[2], 12);
  BookResult(s, 5);
  EXPECT_EQ(s.Scores.Deaths[2], 1);
  EXPECT_EQ(s.Scores.Kills[2], 17);
  // Noted for the exit, in order.
  EXPECT_EQ(s.Bookings, (std::vector<ScoreBooking>{{3, {}, 12, 1}, {3, {}, 5, 0}}));
}

TEST(PlayTest, CountersAtTheirLargestWrapAndTheBattleIsBooked) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  for (const std::uint8_t mode : {kWarSingle, kWarDuel}) {
    ShellState s;
    s.Settings.WarMode = mode;
    s.ScoreIndex = mode == kWarDuel ? 9 : 1;
    const auto row = static_cast<std::size_t>(s.ScoreIndex - 1);
    s.Scores.Kills[row] = kMax;
    s.Scores.Deaths[row] = kMax;
    BookResult(s, kEndLost | 2);
    EXPECT_EQ(s.Scores.Deaths[row], kMin) << int{mode};
    // Two kills on top of the largest value give the smallest plus one; a Duel books a single kill
    // and stops at the smallest.
    EXPECT_EQ(s.Scores.Kills[row], mode == kWarDuel ? kMin : kMin + 1) << int{mode};
    EXPECT_EQ(s.Bookings.size(), 1u);
  }
}

TEST(PlayTest, DuelBooking) {
  struct {
    std::uint16_t result;
    int deaths, kills;
  } cases[] = {{kEndLost, 1, 0}, {kEndLost | 3, 1, 1}, {kEndWon | 4, 0, 1}, {0, 0, 0}};
  // A Duel's count is cut to one kill: 3 and 4 both book 1, and a loss with kills raises both
  // counters. Result 0 changes neither counter but still leaves a booking with zeros.
  for (const auto& c : cases) {
    ShellState s;
    s.Settings.WarMode = kWarDuel;
    s.ScoreIndex = 7;
    s.Scores.Names[6].Assign("Rival");
    BookResult(s, c.result);
    EXPECT_EQ(s.Scores.Deaths[6], c.deaths) << c.result;
    EXPECT_EQ(s.Scores.Kills[6], c.kills) << c.result;
    // The exit finds the row again by the opponent's name.
    const ScoreBooking noted{0, ScoreName::Of("Rival"), static_cast<std::uint32_t>(c.kills),
                             static_cast<std::uint32_t>(c.deaths)};
    EXPECT_EQ(s.Bookings, std::vector<ScoreBooking>{noted}) << c.result;
  }
}

}  // namespace
}  // namespace kestrane
