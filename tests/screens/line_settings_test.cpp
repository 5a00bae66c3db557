// The Line Settings dialog on the emulated PC, its choices acting on the UART.
#include "screens/line_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "link/com.h"
#include "support/scratch.h"
#include "support/shell_fixture.h"

namespace kestrane {
namespace {

class LineSettingsTest : public ScreenTest {
 protected:
  LineSettingsTest() { ComOpen(pc, s.Com, s.Settings.Port, kRxXoffLevel, kRxXonLevel); }
  ~LineSettingsTest() override { ComClose(pc, s.Com); }
};

TEST_F(LineSettingsTest, DefaultsThenChoosing9600ProgramsDivisor12) {
  FillPattern();
  const TextScreen before = [&] {
    TextScreen t{};
    SaveScreen(pc, t);
    return t;
  }();
  // Down six times from "Check" is 9600; the value line is looked at before
  // and after.
  Keys(
      "tap Right\ntap Down\ntap Down\ntap Down\ntap Down\ntap Down\ntap Down\ntap Enter\nwait "
      "200\ntap Esc\n");
  pc.Out(0x3FB, 0x83);  // another program left COM1 at 2400
  pc.Out(0x3F8, 48);
  pc.Out(0x3F9, 0);
  pc.Out(0x3FB, 0x03);
  LineSettings(pc, s);

  EXPECT_EQ(s.Settings.Baud, 9600);
  EXPECT_EQ(pc.com(0).divisor(), 12);
  EXPECT_EQ(pc.com(0).lcr(), 0x03);
  EXPECT_FALSE(s.ServerMode);
  TextScreen after{};
  SaveScreen(pc, after);
  EXPECT_EQ(after, before) << "the screen under the dialog comes back";
}

TEST_F(LineSettingsTest, ValueLineWhileOpen) {
  const test::ScratchDir scratch;
  const std::string dump = scratch.File("dump.txt");
  Keys("wait 100\ndump-text " + dump + "\ntap Up\ntap Right\ntap Enter\nwait 100\ndump-text " +
       dump + "2\ntap Esc\n");
  LineSettings(pc, s);
  std::ifstream first(dump), second(dump + "2");
  std::string line, line2;
  for (int row = 1; row <= 9; ++row) std::getline(first, line);
  for (int row = 1; row <= 9; ++row) std::getline(second, line2);
  EXPECT_NE(line.find("\u2551    COM1  Check  Direct line   Tone "), std::string::npos) << line;
  // Up from COM1 wraps to COM4; Right goes to the first speed entry, "Check".
  EXPECT_EQ(s.Settings.Baud, 0);
  EXPECT_NE(line2.find("\u2551    COM1  Check  Direct line   Tone "), std::string::npos) << line2;
}

TEST_F(LineSettingsTest, ChoosingAPortTakesOverItsSpeedAndDoorModeTurnsServerOn) {
  // COM2 at 2400 as found; Down to COM2, Enter; then the door mode.
  pc.Out(0x2FB, 0x83);
  pc.Out(0x2F8, 48);
  pc.Out(0x2F9, 0);
  pc.Out(0x2FB, 0x03);
  Keys("tap Down\ntap Enter\ntap Right\ntap Right\ntap Down\ntap Down\ntap Enter\ntap Esc\n");
  LineSettings(pc, s);
  EXPECT_EQ(s.Settings.Port, 2);
  EXPECT_EQ(s.Settings.Baud, 2400);
  EXPECT_EQ(pc.com(1).ier(), 0x01) << "the driver now serves COM2";
  EXPECT_EQ(pc.com(0).ier(), 0);
  EXPECT_EQ(s.Settings.BbsDoor, 1);
  EXPECT_EQ(s.Settings.HayesModem, 0);
  EXPECT_TRUE(s.ServerMode);
}

}  // namespace
}  // namespace kestrane
