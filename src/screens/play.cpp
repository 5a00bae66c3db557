#include "screens/play.h"

#include "battle/battle.h"
#include "platform/pc.h"
#include "render/engine_text.h"
#include "render/panel.h"
#include "render/screen.h"
#include "rules/keyboard.h"
#include "scores/scores.h"
#include "screens/meeting.h"
#include "screens/shell_state.h"
#include "sound/sample.h"

namespace kestrane {

namespace {

constexpr std::string_view kSingleEnemyName = "the whole Galaxy!";

// The fixed texts on the battle screen: the title above the view window, and
// each gauge's label left of its bar, on the bar's rows.
struct Label {
  std::size_t position;
  EngineTextNumber text;
};
constexpr int kTitleX = 168;
constexpr int kTitleY = 4;
constexpr int kGaugeLabelX = 48;
constexpr Label kLabels[] = {
    {ScreenByte(kTitleX, kTitleY), kTextTitle},
    {ScreenByte(kGaugeLabelX, kSpeedBarY), kTextSpeedLabel},
    {ScreenByte(kGaugeLabelX, kShieldBarY), kTextShieldsLabel},
    {ScreenByte(kGaugeLabelX, kLaserBarY), kTextLasersLabel},
    {ScreenByte(kGaugeLabelX, kViewNameY), kTextViewLabel},
    {ScreenByte(kGaugeLabelX, kMissileRowY), kTextMissilesLabel},
};

}  // namespace

std::uint8_t BuildBattleMode(const ShellState& s) {
  const Settings& set = s.Settings;
  int mode = set.WarMode + 4 * set.KeyDamp + 8 * (s.EnemyKeyDamp ? 1 : 0) + 16 * set.FrameRate;
  if (set.WarMode != kWarDuel) mode += 64 * (set.Enemies - 1);
  return static_cast<std::uint8_t>(mode);
}

void BookResult(ShellState& s, std::uint16_t battleResult) {
  if (s.ScoreIndex < 1 || s.ScoreIndex > kScoreRows) return;
  ScoreBooking booking;
  const auto points = static_cast<std::uint16_t>(battleResult & ~kEndLost);
  if (battleResult & kEndLost) booking.deaths = 1;
  if (s.Settings.WarMode == kWarDuel) {
    booking.kills = points > 0 ? 1 : 0;
    booking.opponent = s.Scores.Names[static_cast<std::size_t>(s.ScoreIndex - 1)];
  } else {
    booking.kills = points;
    booking.row = s.ScoreIndex;
  }
  AddToCounters(s.Scores, s.ScoreIndex, booking.kills, booking.deaths);
  s.Bookings.push_back(booking);
}

void Play(Pc& pc, ShellState& s) {
  SetGraphicsMode(pc);
  DrawCockpitPanel(pc);
  for (const Label& label : kLabels) DrawEngineText(pc, label.position, label.text);

  // From the meeting until the result is written, a stop loses the battle.
  pc.SetUnsavedWork(true);
  bool ready = false;
  if (s.Settings.WarMode != kWarDuel) {
    ready = true;
    s.EnemyName.Assign(kSingleEnemyName);
    s.ScoreIndex = s.Settings.Enemies;
  } else {
    ready = MeetOpponent(pc, s);
  }

  if (ready) {
    // The engine takes the name length-prefixed.
    std::array<std::uint8_t, 1 + decltype(s.EnemyName)::kCapacity> name{};
    name[0] = static_cast<std::uint8_t>(s.EnemyName.size());
    std::copy_n(s.EnemyName.chars.begin(), s.EnemyName.size(), name.begin() + 1);
    InstallKeyboard(pc, s.Battle);
    const std::uint16_t result = RunBattle(pc, s.Com, s.Battle, name.data(), BuildBattleMode(s));
    RemoveKeyboard(pc, s.Battle);
    // A lost battle is followed by the speaker sample, except under DESQview.
    if ((result & kEndLost) && !DesqviewPresent(pc)) PlaySample(pc);
    BookResult(s, result);
    // Where the program may be stopped without its exit, the battle goes
    // into the score file at once, as the exit would book it.
    if (pc.EndsWithoutExit()) {
      SaveScores(pc, s.Scores, s.Bookings);
      s.Bookings.clear();
    }
  }
  pc.SetUnsavedWork(false);

  SetTextMode(pc);
  RestoreScreen(pc, s.SavedScreen);
}

}  // namespace kestrane
