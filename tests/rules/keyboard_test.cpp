/*
 * Tests the battle's keyboard interrupt handler and the typed-character queue behind it. Key
 * presses pass through the emulated machine to the handler, which sets state bytes for held keys
 * and queues characters; SendTypedKey then takes queue entries one call at a time and sends them
 * over the link.
 */
#include "rules/keyboard.h"

#include <cstring>

#include "keyboard_fixture.h"
#include "state/keys.h"

namespace kestrane::test {
namespace {

TEST_F(KeyboardTest, InstallReplacesVectorNineAndRemovePutsItBack) {
  EXPECT_EQ(pc.GetVector(9).routine, &KeyboardInterrupt);
  RemoveKeyboard(pc, b);
  EXPECT_NE(pc.GetVector(9).routine, &KeyboardInterrupt);
  // The handler is installed again because the fixture's destructor removes it once more.
  InstallKeyboard(pc, b);
}

TEST_F(KeyboardTest, SharedStateBytes) {
  struct {
    KeyCode key;
    // A member pointer lets one loop check different state bytes. Several scan codes share a byte,
    // so each key is released before the next is pressed.
    std::uint8_t KeyStateRecord::*state;
  } cases[] = {
      {0x3B, &KeyStateRecord::KeyFront},          {0x47, &KeyStateRecord::KeyFront},
      {0x4F, &KeyStateRecord::KeyFront},          {0x4A, &KeyStateRecord::KeyFront},
      {0x4C, &KeyStateRecord::KeyFront},          {0x4E, &KeyStateRecord::KeyFront},
      {0x45, &KeyStateRecord::KeySlower},         {0x46, &KeyStateRecord::KeyFaster},
      {0x51, &KeyStateRecord::KeySlower},         {0x49, &KeyStateRecord::KeyFaster},
      {kExtended | 0x48, &KeyStateRecord::KeyUp}, {0x38, &KeyStateRecord::KeyAlt},
      {0x1D, &KeyStateRecord::KeyCtrl},           {0x3C, &KeyStateRecord::KeyRear},
  };
  for (const auto& c : cases) {
    Down(c.key);
    EXPECT_EQ(b.KeyState.*c.state, 1) << std::hex << c.key;
    Up(c.key);
    EXPECT_EQ(b.KeyState.*c.state, 0) << std::hex << c.key;
  }
  EXPECT_TRUE(Queued().empty());  // held keys are never queued
}

TEST_F(KeyboardTest, CharactersAreQueuedWithShift) {
  Down(0x2A);  // left Shift
  Down(0x04);  // 3
  Up(0x04);
  Up(0x2A);
  // Shift was released before this press, so q is queued in lower case.
  Down(0x10);              // q
  Down(kExtended | 0x52);  // Insert: the shifted half of code 18
  Down(0x3F);              // F5: a state byte nobody reads
  Down(0x01);              // ESC: held and queued
  EXPECT_EQ(Queued(), (std::vector<std::uint8_t>{156, 'q', 'E', 27}));
  EXPECT_EQ(b.KeyState.KeyEsc, 1);
  Up(0x01);
  EXPECT_EQ(b.KeyState.KeyEsc, 0);
  Down(0x3A);  // Caps Lock: no character, queued as 0
  EXPECT_EQ(Queued().back(), 0);
  EXPECT_EQ(pc.ShiftFlags(), 0);  // nothing reached the system's handler
}

TEST_F(KeyboardTest, SendTypedKeyTakesOneEntryAFrame) {
  Down(0x3A);  // 0: taken silently
  Down(0x1E);  // a
  SendTypedKey(pc, com, b);
  EXPECT_TRUE(Sent().empty());
  SendTypedKey(pc, com, b);
  // The third call finds the queue empty and must not send the 'a' again.
  SendTypedKey(pc, com, b);
  EXPECT_EQ(Sent(), std::vector<std::uint8_t>{'a'});
}

TEST_F(KeyboardTest, SixteenUnreadCharactersLookEmpty) {
  for (int i = 0; i < 16; ++i) {
    Down(0x1E);
    Up(0x1E);
  }
  // Sixteen writes bring the Write index round to Read, and equal indices are what marks an empty
  // queue.
  EXPECT_TRUE(Queued().empty());
}

}  // namespace
}  // namespace kestrane::test
