#include "shell/meeting.h"

#include "link/com.h"
#include "platform/pc.h"
#include "platform/version.h"
#include "render/engine_text.h"
#include "shell/shell.h"

namespace kestrane {

namespace {

// Engine texts of the battle screen's middle and where they go.
constexpr std::size_t kWaitingPosition = 3060;  // x 160, y 76
constexpr std::uint8_t kWaitingText = 9;
constexpr std::size_t kConnectedPosition = 3463;  // x 184, y 86
constexpr std::uint8_t kConnectedText = 10;

// What the collected characters hold: the version, then the name.
constexpr std::size_t kVersionLength = 4;
constexpr std::size_t kEnemyNameChars = 22;

constexpr unsigned kCallInterval = 500;   // ms between two 0xEE while nothing arrives
constexpr unsigned kParameterPause = 30;  // ms after each parameter byte

void SendPaused(Pc& pc, Com& com, std::string_view text) {
  for (char c : text) {
    ComSend(pc, com, static_cast<std::uint8_t>(c));
    pc.Delay(kParameterPause);
  }
}

}  // namespace

bool WaitForOpponent(Pc& pc, ShellState& s) {
  DrawEngineText(pc, kWaitingPosition, kWaitingText);
  bool ready = false;
  do {
    ReceiveCh(pc, s);
    if (s.Ch == 0) {
      pc.Delay(kCallInterval);
      ComSend(pc, s.Com, kPlayWaiting);
    } else if (IsDoor(s) && s.Ch == Code::CtrlX) {
      s.LeaveRequest = true;
    } else if (s.Ch == kTerminalOpened) {
      s.LeaveRequest = true;
      s.TerminalRequest = true;
    } else if (s.Ch == kPlayWaiting) {
      ready = true;
      ComSend(pc, s.Com, kPlayWaiting);
    }
    if (KeyWaiting(pc, s)) ReadCode(pc, s);
  } while (s.Ch != Code::Esc && !s.LeaveRequest && !ready);
  return ready;
}

bool ExchangeParameters(Pc& pc, ShellState& s) {
  DrawEngineText(pc, kConnectedPosition, kConnectedText);
  SendPaused(pc, s.Com, kProgramVersion);
  SendPaused(pc, s.Com, s.Settings.Codename.view());
  s.Ch = static_cast<std::uint8_t>(kParametersEnd + s.Settings.KeyDamp);
  ComSend(pc, s.Com, s.Ch);

  // Everything printable is collected: the version, then the name. The first
  // pass sees this side's own end byte.
  ShortString<30> collected;
  do {
    if (s.Ch >= 32 && s.Ch <= 126) {
      if (collected.length < collected.kCapacity) {
        collected.chars[collected.length++] = static_cast<char>(s.Ch);
      }
    } else if (IsDoor(s) && s.Ch == Code::CtrlX) {
      s.LeaveRequest = true;
    }
    ReceiveCh(pc, s);
    if (KeyWaiting(pc, s)) {
      ReadCode(pc, s);
    } else if (s.Ch == 0) {
      pc.Idle();
    }
  } while (s.Ch != kParametersEnd && s.Ch != kParametersEnd + 1 && s.Ch != Code::Esc &&
           !s.LeaveRequest);

  const std::string_view text = collected.view();
  s.EnemyVers.Assign(text.substr(0, kVersionLength));
  s.EnemyName.Assign(text.size() > kVersionLength ? text.substr(kVersionLength, kEnemyNameChars) : std::string_view{});
  s.EnemyKeyDamp = s.Ch != kParametersEnd;
  return s.Ch != Code::Esc && !s.LeaveRequest;
}

void ChooseScoreRow(ShellState& s) {
  s.ScoreIndex = static_cast<std::int16_t>(TakeDuelRow(s.Scores, s.EnemyName.view()));
}

bool MeetOpponent(Pc& pc, ShellState& s) {
  if (!WaitForOpponent(pc, s) || !ExchangeParameters(pc, s)) return false;
  ChooseScoreRow(s);
  return true;
}

}  // namespace kestrane
