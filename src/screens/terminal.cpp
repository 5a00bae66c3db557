#include "screens/terminal.h"

#include <string>
#include <string_view>

#include "link/com.h"
#include "platform/pc.h"
#include "platform/version.h"
#include "screens/dial.h"
#include "screens/shell_state.h"

namespace kestrane {
namespace {

// The inside of the terminal's box; its bottom border is the status line.
constexpr TextWindow kWindow{6, 5, 73, 20};
constexpr int kStatusRow = 21;

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;

// CP437 ends of a status label: ╡ and ╞.
constexpr char kLabelOpen = '\xB5';
constexpr char kLabelClose = '\xC6';

constexpr std::string_view kModemReset = "ATZ";
constexpr std::string_view kModemSetUp = "~~~AT S7=45 S0=0 V1 X1";
constexpr std::string_view kHangUp = "+++~~~~~ATH";
constexpr std::string_view kAnswerOff = "AT S0=0";
constexpr std::string_view kAnswerOn = "AT S0=1";
constexpr std::string_view kServerShutdown = "  Kestrane server shutdown.";
constexpr auto kServerActiveText =
    Join("  Kestrane v. ", kProgramVersion, " server active -- Waiting for caller...");
constexpr std::string_view kServerActive = kServerActiveText.view();
constexpr auto kWelcomeText = Join("This is Kestrane v. ", kProgramVersion, " server, Welcome!");
constexpr std::string_view kWelcome = kWelcomeText.view();
constexpr std::string_view kChatActive = "Automatic Chat Mode active.";

// Status labels; the trailing ═ cover a longer label they replace.
constexpr std::string_view kDialLabel =
    "\xB5"
    "F1=Dial\xC6";
constexpr std::string_view kDialLabelCover =
    "\xB5"
    "F1=Dial\xC6\xCD\xCD\xCD";
constexpr std::string_view kHangUpLabel =
    "\xB5"
    "F1=HangUp\xC6";
constexpr std::string_view kHangUpLabelCover =
    "\xB5"
    "F1=HangUp\xC6\xCD\xCD\xCD\xCD\xCD";
constexpr std::string_view kServerLabel =
    "\xB5"
    "F3=Server\xC6";
constexpr std::string_view kNormalLabel =
    "\xB5"
    "F3=Normal\xC6";
constexpr std::string_view kPlayLabel =
    "\xB5"
    "F2=Play\xC6\xCD\xCD";
constexpr std::string_view kReturnLabel =
    "\xB5"
    "ESC=Return\xC6";
constexpr std::string_view kOnlineLabel =
    "\xB5"
    "Online\xC6\xCD";
constexpr std::string_view kOfflineLabel =
    "\xB5"
    "Offline\xC6";

struct TerminalScreen {
  Pc& pc;
  ShellState& s;
  bool online = false;   // the carrier at the last look
  bool escaped = false;  // ESC was typed

  bool Hayes() const { return s.Settings.HayesModem == 1; }

  void Label(int column, std::string_view text) {
    WriteText(pc, column, kStatusRow, text, Attr(Colour::kYellow, Colour::kBlue));
  }
  void ModeLabel() { Label(35, s.ServerMode ? kNormalLabel : kServerLabel); }

  void Show(std::string_view text) { WriteAtCursor(pc, text, s.TextAttr, kWindow); }
  void ShowByte(std::uint8_t byte) { Show(std::string(1, static_cast<char>(byte))); }
  void ShowLine(std::string_view text) {
    Show(text);
    EndLine(pc, s.TextAttr, kWindow);
  }
  // A backspace erases the character before the cursor.
  void ShowBackspace() { Show("\b \b"); }

  void Open() {
    DrawBox(pc, s, 5, 4, 74, 21);
    ReadModemStatus(pc, s);
    online = (s.ModemStatus & kCarrierDetect) != 0;
    s.CurrentLine = ComGetLine(pc, s.Com);
    Label(6, std::string(1, kLabelOpen) + "COM" + std::to_string(s.Settings.Port) + kLabelClose);
    Label(12, std::string(1, kLabelOpen) + std::to_string(s.CurrentLine.Baud) + kLabelClose);
    Label(53, kReturnLabel);
    Label(65, online ? kOnlineLabel : kOfflineLabel);
    if (Hayes() && !online) {
      Label(19, kDialLabel);
      // Reset the modem, then: wait up to 45 s for a carrier, no auto-answer,
      // verbose and extended result codes.
      SendLine(pc, s.Com, kModemReset);
      SendLine(pc, s.Com, kModemSetUp);
    } else if (Hayes()) {
      Label(19, kHangUpLabel);
    }
    ModeLabel();
    s.TextAttr = Attr(Colour::kWhite, Colour::kBlue);
    GotoXY(pc, kWindow.left, kWindow.top);
    SetCursorTop(pc, 6);
  }

  void GoOnline() {
    Label(35, kPlayLabel);
    Label(65, kOnlineLabel);
    if (Hayes()) Label(19, kHangUpLabelCover);
    online = true;
  }

  void GoOffline() {
    if (Hayes()) Label(19, kDialLabelCover);
    ModeLabel();
    Label(65, kOfflineLabel);
    online = false;
  }

  // A caller has connected to the server. Returns the first received byte
  // after the modem's numeric connect result, which is thrown away.
  std::uint8_t Greet() {
    ShowLine("Connected!");
    EndLine(pc, s.TextAttr, kWindow);
    pc.Delay(1000);
    std::uint8_t next = 0;
    do {
      next = ComReceive(pc, s.Com);
    } while (next >= '0' && next <= '9');
    for (std::uint8_t byte : {kLineFeed, kReturn, kLineFeed, kReturn}) ComSend(pc, s.Com, byte);
    const std::string reached =
        "You have reached the \"" + std::string(s.Settings.Codename.view()) + "\"!";
    SendLine(pc, s.Com, std::string(kWelcome) + "\n");
    SendLine(pc, s.Com, "\n\r~~" + reached + "\n");
    SendLine(pc, s.Com, "\n\r~~" + std::string(kChatActive) + "\n");
    ShowLine(kWelcome);
    ShowLine(reached);
    ShowLine(kChatActive);
    return next;
  }

  // Shows a received byte, echoes it to a caller, and looks at the carrier.
  // Returns the byte the requests look at: this one, or the one that ended a
  // greeting.
  std::uint8_t Received(std::uint8_t byte) {
    if (byte == Code::kBackspace) {
      ShowBackspace();
    } else if (byte != Code::kEsc) {
      ShowByte(byte);
    }
    if (s.ServerMode && online) {
      if (byte == kReturn) {
        EndLine(pc, s.TextAttr, kWindow);
        ComSend(pc, s.Com, kLineFeed);
      }
      if (byte != Code::kEsc) ComSend(pc, s.Com, byte);
    }
    ReadModemStatus(pc, s);
    const bool carrier = (s.ModemStatus & kCarrierDetect) != 0;
    if (online && !carrier) {
      GoOffline();
    } else if (!online && carrier) {
      GoOnline();
      if (s.ServerMode) return Greet();
    }
    return byte;
  }

  void SwitchServerMode() {
    s.ServerMode = !s.ServerMode;
    ModeLabel();
    if (!Hayes() || online) return;
    if (s.ServerMode) {
      ClearWindow(pc, s.TextAttr, kWindow);
      ShowLine(kServerActive);
      SendLine(pc, s.Com, kAnswerOn);  // answer at the first ring
    } else {
      ShowLine(kServerShutdown);
      SendLine(pc, s.Com, kAnswerOff);
    }
  }

  void Dial() {
    const int column = WhereX(pc);
    const int row = WhereY(pc);
    DialNumber(pc, s);
    s.TextAttr = Attr(Colour::kWhite, Colour::kBlue);
    GotoXY(pc, column, row);
  }

  void ExtendedKey() {
    switch (ReadCode(pc, s)) {
      case Code::kF1:
        if (online) {
          SendLine(pc, s.Com, kHangUp);
        } else {
          Dial();
        }
        break;
      case Code::kF2:
        // Meets the other side in Play: the menu starts it, and its 0xEE
        // ends the other side's terminal too.
        if (online) s.PlayRequest = true;
        break;
      case Code::kF3:
        SwitchServerMode();
        break;
      default:
        break;
    }
  }

  void TypedKey(std::uint8_t key) {
    if (s.ServerMode) {
      if (key == Code::kEnter) {
        EndLine(pc, s.TextAttr, kWindow);
        ComSend(pc, s.Com, kLineFeed);
      } else if (key == Code::kBackspace) {
        ShowBackspace();
      } else {
        ShowByte(key);
      }
    }
    ComSend(pc, s.Com, key);
  }

  // One pass: a received byte, the requests, a key. False when nothing
  // happened, so the caller lets time pass.
  bool Pass() {
    std::uint8_t byte = ComReceive(pc, s.Com);
    const bool received = byte != 0;
    if (byte != 0 && byte != kPlayWaiting && byte != Code::kCtrlX && byte != kTerminalOpened) {
      byte = Received(byte);
    }
    if (byte == kPlayWaiting) {
      s.PlayRequest = true;
    } else if (IsDoor(s) && byte == Code::kCtrlX) {
      s.LeaveRequest = true;
    }
    if (!KeyWaiting(pc, s)) return received;
    const std::uint8_t key = ReadCode(pc, s);
    if (key == 0) {
      ExtendedKey();
    } else if (key == Code::kEsc) {
      escaped = true;
    } else {
      TypedKey(key);
    }
    return true;
  }

  void Run() {
    TextScreen saved;
    SaveScreen(pc, saved);
    Open();
    while (!escaped && !s.PlayRequest && !s.LeaveRequest) {
      if (!Pass()) pc.Idle();
    }
    HideCursor(pc);
    RestoreScreen(pc, saved);
  }
};

}  // namespace

void Terminal(Pc& pc, ShellState& s) {
  TerminalScreen terminal{pc, s};
  terminal.Run();
}

}  // namespace kestrane
