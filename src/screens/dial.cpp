/*
 * Runs the dialling dialog as one polling loop over modem, keyboard and carrier. Once the number
 * is entered, each pass takes a received byte, then a key, then the modem status, and the loop
 * ends on ESC or carrier. The screen underneath is saved first and put back on either way out.
 */
#include "screens/dial.h"

#include <string>

#include "link/com.h"
#include "platform/pc.h"
#include "screens/shell_state.h"
#include "textui/edit_field.h"

namespace kestrane {
namespace {

constexpr int kNumberWidth = 20;
constexpr int kStatusRow = 13;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kSpace = 32;

void StartDialling(Pc& pc, ShellState& s, const FieldText& number) {
  WriteText(pc, 21, kStatusRow, " Dialing " + std::string(number.view()) + " ... ", s.TextAttr);
  // DialType 'T' makes the command ATDT and 'P' makes it ATDP, followed by a space and the number.
  SendLine(pc, s.Com, std::string("ATD") + s.Settings.DialType + " " + std::string(number.view()));
}

}  // namespace

void DialNumber(Pc& pc, ShellState& s) {
  TextScreen saved;
  SaveScreen(pc, saved);
  DrawBox(pc, s, 20, 10, 60, 16);
  WriteText(pc, 21, 15, "      ESC = quit   SPACE = redial  ",
            Attr(Colour::kLightCyan, Colour::kBlue));
  s.TextAttr = Attr(Colour::kYellow, Colour::kBlue);
  FieldText number = FieldText::Of(kDefaultNumber);
  WriteText(pc, 21, 11, " Number to Dial:  ", s.TextAttr);
  bool quit = EditField(pc, s, number, 39, 11, kNumberWidth).escaped;
  if (!quit) StartDialling(pc, s, number);
  while (!quit) {
    const std::uint8_t received = ComReceive(pc, s.Com);  // result texts are not shown here
    const bool waiting = KeyWaiting(pc, s);
    const std::uint8_t key = waiting ? ReadCh(pc, s) : 0;
    if (key == Code::kEsc) {
      ComSend(pc, s.Com, kReturn);  // stops the modem dialling
      quit = true;
    } else if (key == kSpace) {
      WriteText(pc, 21, kStatusRow, " Redialing, wait 3 seconds ...         ", s.TextAttr);
      ComSend(pc, s.Com, kReturn);
      pc.Delay(3000);
      // The redial message is padded to the same 39 cells, columns 21..59, the inside width of the
      // box.
      WriteCells(pc, 21, kStatusRow, ' ', 39, s.TextAttr);
      StartDialling(pc, s, number);
    }
    ReadModemStatus(pc, s);
    if (s.ModemStatus & kCarrierDetect) {
      quit = true;
      GotoXY(pc, 21, 14);
      WriteAtCursor(pc, " Connected to " + std::string(number.view()) + " !!", s.TextAttr);
      EndLine(pc, s.TextAttr);
      pc.Delay(1000);
    }
    // Idles only after a pass with no byte and no key, so pending input is not kept waiting.
    if (!quit && !waiting && received == 0) pc.Idle();
  }
  RestoreScreen(pc, saved);
  SetCursorTop(pc, 6);
}

}  // namespace kestrane
