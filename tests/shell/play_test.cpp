/*
 * Checks how a battle's settings are packed into one mode number and how a battle's result word is
 * booked into the score table. The tests fill a fresh ShellState by hand and need no PC or screen.
 */
#include "shell/play.h"

#include <gtest/gtest.h>

#include "battle/battle.h"
#include "shell/shell.h"
#include "state/battle_state.h"

namespace kestrane {
namespace {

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
  // Enemies is still 3 here, yet the mode is just 1: the enemy count adds nothing in a duel.
  EXPECT_EQ(BuildBattleMode(s), 1);
}

TEST(PlayTest, SingleBooking) {
  ShellState s;
  s.Settings.WarMode = kWarSingle;
  // ScoreIndex counts from 1, so 3 books into slot 2.
  s.ScoreIndex = 3;
  BookResult(s, kEndLost | 12);
  EXPECT_EQ(s.Scores.Deaths[2], 1);
  EXPECT_EQ(s.Scores.Kills[2], 12);
  BookResult(s, 5);
  EXPECT_EQ(s.Scores.Deaths[2], 1);
  EXPECT_EQ(s.Scores.Kills[2], 17);
}

TEST(PlayTest, DuelBooking) {
  struct {
    std::uint16_t result;
    int deaths, kills;
  } cases[] = {{kEndLost, 1, 0}, {kEndLost | 3, 1, 1}, {kEndWon | 4, 0, 1}, {0, 0, 0}};
  // A duel books at most one kill: kEndWon | 4 gives 1, not 4.
  for (const auto& c : cases) {
    ShellState s;
    s.Settings.WarMode = kWarDuel;
    s.ScoreIndex = 7;
    BookResult(s, c.result);
    EXPECT_EQ(s.Scores.Deaths[6], c.deaths) << c.result;
    EXPECT_EQ(s.Scores.Kills[6], c.kills) << c.result;
  }
}

}  // namespace
}  // namespace kestrane
