#include "screens/meeting.h"

#include "link/com.h"
#include "platform/pc.h"
#include "platform/version.h"
#include "render/engine_text.h"
#include "screens/shell_state.h"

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
  std::uint8_t code = 0;  // the byte received, or a key read after it
  do {
    code = ComReceive(pc, s.Com);
    if (code == 0) {
      pc.Delay(kCallInterval);
      ComSend(pc, s.Com, kPlayWaiting);
    } else if (IsDoor(s) && code == Code::kCtrlX) {
      s.LeaveRequest = true;
    } else if (code == kTerminalOpened) {
      s.LeaveRequest = true;
      s.TerminalRequest = true;
    } else if (code == kPlayWaiting) {
      ready = true;
      ComSend(pc, s.Com, kPlayWaiting);
    }
    if (KeyWaiting(pc, s)) code = ReadCode(pc, s);
  } while (code != Code::kEsc && !s.LeaveRequest && !ready);
  return ready;
}

bool ExchangeParameters(Pc& pc, ShellState& s) {
  DrawEngineText(pc, kConnectedPosition, kConnectedText);
  SendPaused(pc, s.Com, kProgramVersion);
  SendPaused(pc, s.Com, s.Settings.Codename.view());
  // This side's end byte, then each byte received or key read.
  auto code = static_cast<std::uint8_t>(kParametersEnd + s.Settings.KeyDamp);
  ComSend(pc, s.Com, code);

  // Everything printable is collected: the version, then the name. The first
  // pass sees this side's own end byte.
  ShortString<30> collected;
  do {
    if (code >= 32 && code <= 126) {
      if (collected.length < collected.kCapacity) {
        collected.chars[collected.length++] = static_cast<char>(code);
      }
    } else if (IsDoor(s) && code == Code::kCtrlX) {
      s.LeaveRequest = true;
    }
    code = ComReceive(pc, s.Com);
    if (KeyWaiting(pc, s)) {
      code = ReadCode(pc, s);
    } else if (code == 0) {
      pc.Idle();
    }
  } while (code != kParametersEnd && code != kParametersEnd + 1 && code != Code::kEsc &&
           !s.LeaveRequest);

  const std::string_view text = collected.view();
  s.EnemyVers.Assign(text.substr(0, kVersionLength));
  s.EnemyName.Assign(text.size() > kVersionLength ? text.substr(kVersionLength, kEnemyNameChars)
                                                  : std::string_view{});
  s.EnemyKeyDamp = code != kParametersEnd;
  return code != Code::kEsc && !s.LeaveRequest;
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
