/*
 * Drives the War Settings dialog with scripted keys and checks its drawing, the movement of the
 * highlight and what Enter stores. Run saves a patterned screen and then calls WarSettings, which
 * works on the fixture's Settings until it reads Esc. Tests that look at the dialog put a snapshot
 * into the script before Esc, since the old screen is back once the call returns. The move and
 * store cases are tables run through parameterised tests, one checking colours and the other the
 * resulting Settings.
 */
#include "screens/war_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/shell_fixture.h"

namespace kestrane {
namespace {

// Marks the option the cursor stands on, and also the codename field while it is edited.
constexpr std::uint8_t kHighlight = Attr(Colour::kCyan, Colour::kRed);
constexpr std::uint8_t kOption = Attr(Colour::kWhite, Colour::kBlue);
// Also the colour of the stored values in column 34.
constexpr std::uint8_t kFrame = Attr(Colour::kYellow, Colour::kBlue);

class WarSettingsTest : public ScreenTest {
 protected:
  // The keys must include an Esc, or the dialog has nothing to end it. The pattern has to be drawn
  // and saved before the call so that before_ holds what the dialog covers.
  void Run(const std::string& keys) {
    Keys(keys);
    FillPattern();
    SaveScreen(pc, before_);
    WarSettings(pc, s);
  }
  TextScreen before_{};
};

TEST_F(WarSettingsTest, DefaultsAsDrawn) {
  Run(Snapshot() + "\ntap Esc");
  // The box spans columns 20 to 59, so reading 41 characters takes in one column to its right. The
  // pattern's p still shows there because the shadow starts one row lower.
  EXPECT_EQ(SnapText(20, 7, 41), "\xC9" + std::string(38, '\xCD') + "\xBB" + "p");
  EXPECT_EQ(SnapText(20, 8, 41), "\xBA             War Settings             \xBA ");
  EXPECT_EQ(SnapText(20, 9, 41), "\xBA  War Mode : Single   Single Duel     \xBA ");
  EXPECT_EQ(SnapText(20, 10, 41), "\xBA  Key Damp : Yes      No     Yes      \xBA ");
  EXPECT_EQ(SnapText(20, 11, 41), "\xBA  Framerate: Fast     Fast  18   9    \xBA ");
  EXPECT_EQ(SnapText(20, 12, 41), "\xBA  Enemies  : 1        1  2  3  4      \xBA ");
  EXPECT_EQ(SnapText(20, 13, 41), "\xBA  Codename : Anonymous                \xBA ");
  EXPECT_EQ(SnapText(20, 14, 41), "\xBA" + std::string(38, ' ') + "\xBA ");
  EXPECT_EQ(SnapText(20, 15, 41),
            "\xBA \x18\x19\x1A\x1B = Move \x11\xD9 = Select ESC = Return \xBA ");
  EXPECT_EQ(SnapText(20, 16, 41), "\xC8" + std::string(38, '\xCD') + "\xBC ");
  // The bottom shadow is shifted one column right: it blanks columns 21 to 60 and leaves the
  // pattern at 20 and 61.
  EXPECT_EQ(SnapText(20, 17, 42), "l" + std::string(40, ' ') + "a");
  EXPECT_EQ(SnapAttr(60, 7), static_cast<std::uint8_t>(7 + 60));  // no shadow beside the top
  for (int row = 8; row <= 16; ++row) EXPECT_EQ(SnapAttr(60, row), kShadowAttr) << row;
  EXPECT_EQ(SnapAttr(21, 17), kShadowAttr);
  EXPECT_EQ(SnapAttr(60, 17), kShadowAttr);
  EXPECT_EQ(SnapAttr(34, 8), Attr(Colour::kLightRed, Colour::kBlue));
  EXPECT_EQ(SnapAttr(22, 15), Attr(Colour::kLightCyan, Colour::kBlue));
  EXPECT_EQ(SnapAttr(46, 15), Attr(Colour::kLightCyan, Colour::kBlue));
  EXPECT_EQ(SnapAttr(34, 9), kFrame);
  EXPECT_EQ(SnapAttr(34, 13), kFrame);
  // The cursor starts on the first option of the first row, and the highlight is as wide as the
  // word Single.
  for (int column = 43; column <= 48; ++column) EXPECT_EQ(SnapAttr(column, 9), kHighlight);
  EXPECT_EQ(SnapAttr(50, 9), kOption);
  EXPECT_EQ(SnapAttr(43, 10), kOption);
}

// Duel is stored on the way, so the screen must come back even after the dialog has redrawn a
// value.
TEST_F(WarSettingsTest, LeavesTheScreenAsItWas) {
  Run("tap Right\ntap Enter\ntap Esc");
  TextScreen after{};
  SaveScreen(pc, after);
  EXPECT_EQ(after, before_);
}

// Row and column are screen positions. The length can exceed the option's text: 18 is printed at
// column 49, but its highlight runs from 48 to 51.
struct MoveCase {
  const char* name;
  const char* keys;
  int row, column, length;  // where the highlight stands at the snapshot
};

// The highlight after moving, shown before the key that would follow.
const MoveCase kMoves[] = {
    {"RightOnRow1", "tap Right", 9, 50, 6},
    {"LeftOnRow1Switches", "tap Left", 9, 50, 6},
    {"RightTwiceOnRow2", "tap Down\ntap Right\ntap Right", 10, 43, 3},
    {"LeftFromFirstFramerate", "tap Down\ntap Down\ntap Left", 11, 53, 4},
    {"RightFramerate", "tap Down\ntap Down\ntap Right", 11, 48, 4},
    {"EnemiesThird", "tap Down\ntap Down\ntap Down\ntap Right\ntap Right", 12, 49, 1},
    {"EnemiesLeftWraps", "tap Down\ntap Down\ntap Down\ntap Left", 12, 52, 1},
    {"UpDownResetsColumn", "tap Right\ntap Down\ntap Up", 9, 43, 6},
    {"DownFromCodenameToRow1", "tap Up\ntap Down", 9, 43, 6},
    {"UpFromCodenameToRow4", "tap Up\ntap Up", 12, 43, 1},
};

class WarSettingsMoves : public WarSettingsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(WarSettingsMoves, HighlightsTheOption) {
  const MoveCase& c = GetParam();
  Run(std::string(c.keys) + "\nwait 100\n" + Snapshot() + "\ntap Esc");
  for (int i = 0; i < c.length; ++i) EXPECT_EQ(SnapAttr(c.column + i, c.row), kHighlight) << i;
  // The cells on both sides must differ, which fixes the exact ends of the highlight.
  EXPECT_NE(SnapAttr(c.column - 1, c.row), kHighlight);
  EXPECT_NE(SnapAttr(c.column + c.length, c.row), kHighlight);
  // Only one option is highlighted.
  int highlighted = 0;
  // These rows and columns take in the options of all four rows, so a highlight left behind by an
  // earlier move would raise the count above the length.
  for (int row = 9; row <= 12; ++row)
    for (int column = 43; column <= 56; ++column)
      highlighted += SnapAttr(column, row) == kHighlight;
  EXPECT_EQ(highlighted, c.length);
  EXPECT_EQ(s.Settings, Settings{});  // moving stores nothing
}

INSTANTIATE_TEST_SUITE_P(Keys, WarSettingsMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& test) { return std::string(test.param.name); });

// The whole Settings record is expected, so a key that changes some other field fails the case
// too.
struct StoreCase {
  const char* name;
  const char* keys;
  Settings expected;
};

// Starts from the defaults and applies one change. The parameter is a plain function pointer, so
// the lambdas passed in can't capture anything.
Settings With(void (*change)(Settings&)) {
  Settings set;
  change(set);
  return set;
}

// A row's cursor starts at its first option and not at the stored one: Down and Enter store No
// although Yes is the default. Up from the first row wraps to the codename and opens its editor at
// once, where typing overwrites, so Zed turns Anonymous into Zednymous. Esc there closes the whole
// dialog but keeps the text; the Right and Enter that follow no longer store Duel.
const StoreCase kStores[] = {
    {"DuelOnRow1", "tap Right\ntap Enter", With([](Settings& x) { x.WarMode = kWarDuel; })},
    {"SingleAgain", "tap Right\ntap Enter\ntap Left\ntap Enter", Settings{}},
    {"KeyDampNo", "tap Down\ntap Enter", With([](Settings& x) { x.KeyDamp = 0; })},
    {"Framerate9", "tap Down\ntap Down\ntap Left\ntap Enter",
     With([](Settings& x) { x.FrameRate = kFrame9Hz; })},
    {"Framerate18", "tap Down\ntap Down\ntap Right\ntap Enter",
     With([](Settings& x) { x.FrameRate = kFrame18Hz; })},
    {"EnemiesCol3Is3", "tap Down\ntap Down\ntap Down\ntap Right\ntap Right\ntap Enter",
     With([](Settings& x) { x.Enemies = 3; })},
    {"EnemiesCol4", "tap Down\ntap Down\ntap Down\ntap Left\ntap Enter",
     With([](Settings& x) { x.Enemies = 4; })},
    {"CodenameThenEsc", "tap Up\ntype X\ntap Enter",
     With([](Settings& x) { x.Codename.Assign("Xnonymous"); })},
    {"EscInTheEditorLeavesAtOnce", "tap Up\ntype Zed\ntap Esc\ntap Right\ntap Enter",
     With([](Settings& x) { x.Codename.Assign("Zednymous"); })},
    {"OtherKeyAfterEditGoesBack", "tap Up\ntap Enter\ntap Right\ntype Q\ntap Enter",
     With([](Settings& x) { x.Codename.Assign("Qnonymous"); })},
    {"DownFromCodenameThenStore", "tap Up\ntap Down\ntap Right\ntap Enter",
     With([](Settings& x) { x.WarMode = kWarDuel; })},
    {"UpFromCodenameThenStore", "tap Up\ntap Up\ntap Right\ntap Enter",
     With([](Settings& x) { x.Enemies = 2; })},
    {"EnterOnCodenameRowAfterLeft", "tap Up\ntap Left\ntap Enter\ntype W\ntap Enter",
     With([](Settings& x) { x.Codename.Assign("Wnonymous"); })},
};

class WarSettingsStores : public WarSettingsTest,
                          public ::testing::WithParamInterface<StoreCase> {};

TEST_P(WarSettingsStores, StoresOnEnter) {
  const StoreCase& c = GetParam();
  // The added Esc ends the dialog; where the case has already left through the editor, it is
  // simply not needed.
  Run(std::string(c.keys) + "\ntap Esc");
  EXPECT_EQ(s.Settings, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, WarSettingsStores, ::testing::ValuesIn(kStores),
                         [](const auto& test) { return std::string(test.param.name); });

// Duel is padded to six characters and No to three, so nothing of the longer Single and Yes stays
// visible. Going Down returns to the first option, which is why Enter on the second row stores No,
// and Left on the third wraps round to 9 Hz.
TEST_F(WarSettingsTest, StoredValueShowsAtColumn34) {
  Run("tap Right\ntap Enter\ntap Down\ntap Enter\ntap Down\ntap Left\ntap Enter\nwait 100\n" +
      Snapshot() + "\ntap Esc");
  EXPECT_EQ(SnapText(34, 9, 6), "Duel  ");
  EXPECT_EQ(SnapText(34, 10, 3), "No ");
  EXPECT_EQ(SnapText(34, 11, 5), "9 Hz ");
}

// Up alone opens the editor. The field is 24 columns wide, 34 to 57, and underscores fill the 15
// places after the nine letters.
TEST_F(WarSettingsTest, CodenameRowIsEditedInTheHighlightColours) {
  Run("tap Up\nwait 100\n" + Snapshot() + "\ntap Esc");
  EXPECT_EQ(SnapText(34, 13, 24), "Anonymous" + std::string(15, '_'));
  EXPECT_EQ(SnapAttr(34, 13), kHighlight);
  EXPECT_EQ(SnapAttr(57, 13), kHighlight);
}

}  // namespace
}  // namespace kestrane
