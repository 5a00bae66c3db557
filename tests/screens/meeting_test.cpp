/*
 * Plays the other launcher at the end of a fake serial line and checks how two players meet:
 * calling until answered, exchanging parameters, and picking the score row for the opponent. Tests
 * queue incoming bytes and key presses first, then run the blocking call, then look at the bytes
 * sent and at the shell state. MeetOpponent runs the three steps in that order, and the last test
 * covers it as a whole. The row choice needs no line and is tested on the state alone.
 */
#include "screens/meeting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "link/com.h"
#include "platform/line.h"
#include "platform/pc.h"
#include "platform/script.h"
#include "render/screen.h"
#include "screens/shell_state.h"
#include "support/fake_line.h"

namespace kestrane {
namespace {

class MeetingTest : public ::testing::Test {
 protected:
  MeetingTest() {
    // The other launcher's end of the cable.
    auto cable = std::make_unique<FakeLine>(pc);
    cable->carrier = true;
    // The PC takes ownership of the line below; this plain pointer stays for the tests to feed and
    // inspect it, and is valid as long as the port keeps the line.
    line = cable.get();
    pc.com(0).Attach(std::move(cable));
    ComOpen(pc, s.Com, 1, kRxXoffLevel, kRxXonLevel);
    SetGraphicsMode(pc);
    s.Settings.WarMode = kWarDuel;
  }
  // Runs before the members are destroyed, so the PC and the port state still exist when the port
  // is closed.
  ~MeetingTest() override { ComClose(pc, s.Com); }

  // Bytes from the other side, given time to reach the receive ring.
  void Incoming(const std::string& bytes) {
    line->Arrive(bytes);
    pc.Delay(20);
  }
  // Keys pressed while the meeting runs, as script lines.
  void Keys(const std::string& script) {
    std::string error;
    auto parsed = Script::Parse(script, "keys", error);
    ASSERT_TRUE(parsed) << error;
    pc.SetScript(std::move(parsed));
  }
  // Sent bytes need time to leave through the port, so the clock moves on 20 ms before they are
  // read.
  std::string Sent() {
    pc.Delay(20);
    return line->sent;
  }

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  FakeLine* line = nullptr;
  ShellState s;
};

// Esc is pressed at 1.6 s but only noticed after the call at 2.0 s, hence four calls and not
// three.
TEST_F(MeetingTest, CallsEveryHalfSecondUntilEsc) {
  Keys("wait 1600\ntap Esc\n");
  EXPECT_FALSE(WaitForOpponent(pc, s));
  // Calls at 0.5, 1.0, 1.5 and 2.0 s; the key is read after the last.
  EXPECT_EQ(Sent(), std::string(4, '\xEE'));
  EXPECT_FALSE(s.LeaveRequest);
}

// Two calls are waiting, yet one answer goes out: the first ends the wait.
TEST_F(MeetingTest, AReceivedCallIsAnsweredOnce) {
  Incoming("\xEE\xEE");
  EXPECT_TRUE(WaitForOpponent(pc, s));
  EXPECT_EQ(Sent(), "\xEE");
}

// Both bytes end the wait and ask to leave, but only 0xEC also asks for the terminal. Ctrl-X is
// tried with the door setting on.
TEST_F(MeetingTest, TerminalByteOrADoorCallersCtrlXGivesUp) {
  struct Case {
    const char* name;
    std::uint8_t door;
    std::string bytes;
    bool terminal;
  } cases[] = {{"0xEC", 0, "\xEC", true}, {"door Ctrl-X", 1, "\x18", false}};
  for (const Case& c : cases) {
    s.Settings.BbsDoor = c.door;
    // The cases share one state, so flags set by the first would otherwise pass for results of the
    // second.
    s.LeaveRequest = s.TerminalRequest = false;
    Incoming(c.bytes);
    EXPECT_FALSE(WaitForOpponent(pc, s)) << c.name;
    EXPECT_TRUE(s.LeaveRequest) << c.name;
    EXPECT_EQ(s.TerminalRequest, c.terminal) << c.name;
  }
}

// Each side sends its version, its codename and an end byte, 0xC5 with KeyDamp on and 0xC4 with it
// off. A late call byte ahead of the version is skipped. The case without a codename follows one
// that received "Bob", so it also shows that the old name is cleared.
TEST_F(MeetingTest, ParametersGoOutAndComeIn) {
  struct Case {
    const char* name;
    std::string codename;
    std::uint8_t keyDamp;
    std::string sent;
    std::string received;
    std::string enemyName;
    bool enemyKeyDamp;
  } cases[] = {
      {"three letters", "Ace", 0, "1.12Ace\xC4",
       "\xEE"
       "1.12Bob\xC5",
       "Bob", true},
      {"no codename", "", 1, "1.12\xC5", "1.12\xC4", "", false},
      {"24 characters arrive as 22", "x", 0, "1.12x\xC4", "1.12ABCDEFGHIJKLMNOPQRSTUVWX\xC4",
       "ABCDEFGHIJKLMNOPQRSTUV", false},
      {"characters above 126 and controls are dropped", "x", 0, "1.12x\xC4",
       "1.12J\xF6rg\x7F\x01\xC5", "Jrg", true},
  };
  for (const Case& c : cases) {
    line->sent.clear();
    s.Settings.Codename.Assign(c.codename);
    s.Settings.KeyDamp = c.keyDamp;
    Incoming(c.received);
    EXPECT_TRUE(ExchangeParameters(pc, s)) << c.name;
    EXPECT_EQ(Sent(), c.sent) << c.name;
    EXPECT_EQ(s.EnemyVers.view(), "1.12") << c.name;
    EXPECT_EQ(s.EnemyName.view(), c.enemyName) << c.name;
    EXPECT_EQ(s.EnemyKeyDamp, c.enemyKeyDamp) << c.name;
  }
}

TEST_F(MeetingTest, ParameterBytesArePaced30msApart) {
  s.Settings.Codename.Assign("Ace");
  // The opponent's bytes are all there beforehand, so the time measured is that of sending alone:
  // 7 * 30 = 210 ms, and less than 240.
  Incoming("1.12Bob\xC4");
  const Micros start = pc.Now();
  ASSERT_TRUE(ExchangeParameters(pc, s));
  // Seven bytes each followed by its pause; the end byte has none.
  EXPECT_GE(pc.Now() - start, 7 * 30 * 1000);
  EXPECT_LT(pc.Now() - start, 8 * 30 * 1000);
}

// Without an end byte the exchange would wait on; Esc ends it, and the part of the name received
// so far stays in EnemyName.
TEST_F(MeetingTest, EscEndsAnExchangeThatNeverEnds) {
  Incoming("1.12Bo");
  Keys("wait 1000\ntap Esc\n");
  EXPECT_FALSE(ExchangeParameters(pc, s));
  EXPECT_EQ(s.EnemyName.view(), "Bo");
}

// Starts with all ten duel rows free; Take then fills single rows, numbered from 1.
class ScoreRowTest : public ::testing::Test {
 protected:
  ScoreRowTest() {
    for (int row = kSingleRows; row < kScoreRows; ++row) {
      s.Scores.Names[static_cast<std::size_t>(row)].Assign(std::string(1, kEmptyMark));
    }
  }
  // Deaths default to 3, not 0, so a row taken over without clearing its counters is noticed.
  void Take(int row, const std::string& name, std::int32_t kills, std::int32_t deaths = 3) {
    const auto i = static_cast<std::size_t>(row - 1);
    s.Scores.Names[i].Assign(name);
    s.Scores.Kills[i] = kills;
    s.Scores.Deaths[i] = deaths;
  }
  ShellState s;
};

TEST_F(ScoreRowTest, TheOpponentsOwnRowGoesOnCounting) {
  Take(5, "Ann", 1);
  Take(6, "Bob", 4, 2);
  s.EnemyName.Assign("Bob");
  ChooseScoreRow(s);
  EXPECT_EQ(s.ScoreIndex, 6);
  EXPECT_EQ(s.Scores.Kills[5], 4);
  EXPECT_EQ(s.Scores.Deaths[5], 2);
}

// Row 6 is a gap between two taken rows and must be used before the free rows from 8 on.
TEST_F(ScoreRowTest, ANewOpponentTakesTheFirstUnusedRow) {
  Take(5, "Ann", 1);
  Take(7, "Cy", 1);
  s.EnemyName.Assign("Bob");
  ChooseScoreRow(s);
  EXPECT_EQ(s.ScoreIndex, 6);
  EXPECT_EQ(s.Scores.Names[5].view(), "Bob");
}

// Rows 8 and 11 both have -2 kills, so the lower row number decides. Kills compare as signed
// numbers; read as unsigned, -2 would be among the largest. The new opponent starts from zero and
// does not inherit the counters.
TEST_F(ScoreRowTest, AllTakenReplacesTheLowestRowWithTheFewestKills) {
  const std::int32_t kills[] = {5, 3, 7, -2, 9, 4, -2, 8, 6, 5};
  for (int row = 5; row <= 14; ++row) Take(row, "P" + std::to_string(row), kills[row - 5]);
  s.EnemyName.Assign("Newcomer");
  ChooseScoreRow(s);
  EXPECT_EQ(s.ScoreIndex, 8);
  EXPECT_EQ(s.Scores.Names[7].view(), "Newcomer");
  EXPECT_EQ(s.Scores.Kills[7], 0);
  EXPECT_EQ(s.Scores.Deaths[7], 0);
  EXPECT_EQ(s.Scores.Kills[10], -2);  // the other one stays
}

// The meeting end to end on this side: the launcher's wait, the exchange
// and the row, with the opponent's bytes all waiting.
TEST_F(MeetingTest, MeetingChoosesTheOpponentsRow) {
  // Marks the duel rows free, so that the new opponent gets the first of them, row 5.
  for (int row = kSingleRows; row < kScoreRows; ++row) {
    s.Scores.Names[static_cast<std::size_t>(row)].Assign(std::string(1, kEmptyMark));
  }
  s.Settings.Codename.Assign("Ace");
  // The call byte is a literal of its own because a hex escape takes every hex digit that follows,
  // and the "1" of the version would become part of it.
  Incoming(
      "\xEE"
      "1.12Bob\xC4");
  EXPECT_TRUE(MeetOpponent(pc, s));
  // The answer to the call comes first, then the parameters. The test leaves KeyDamp at its
  // default, which the end byte 0xC5 shows to be on.
  EXPECT_EQ(Sent(),
            "\xEE"
            "1.12Ace\xC5");
  EXPECT_EQ(s.ScoreIndex, 5);
  EXPECT_EQ(s.Scores.Names[4].view(), "Bob");
  EXPECT_FALSE(s.EnemyKeyDamp);
}

}  // namespace
}  // namespace kestrane
