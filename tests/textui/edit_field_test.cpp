/*
 * Runs EditField against scripted keys and checks the edited text, the way the edit ended and what
 * is left on the screen. The table drives one parameterised test: each case queues its keys before
 * the call, since EditField returns only when the edit is over, and the result is compared
 * afterwards. A separate test looks at the screen in the middle of an edit, which it can do only
 * by having the key script itself dump the text.
 */
#include "textui/edit_field.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/scratch.h"
#include "support/screen_fixture.h"
#include "textui/console.h"

namespace kestrane {
namespace {

using ScreenTest = ScreenTestOf<TextConsole>;

struct EditCase {
  const char* name;
  const char* initial;
  int width;
  // Each script has to end the edit by itself. Mostly that is Enter, but Left at the start, Up,
  // Down, Esc and filling the last column do it too, so those cases have no Enter.
  const char* keys;  // script lines
  const char* expected;
  // Expected rowChange: -1 after Up, 1 after Down, 0 for every other way out.
  int result;
  bool escaped;
};

// The cursor starts on the first character in overwrite mode, which is why a plain X turns
// Anonymous into Xnonymous. In LastColumnEndsTheEdit the twentieth character fills the width of 20
// and ends the edit, so the Q typed after it is not in the result.
const EditCase kCases[] = {
    {"OverwriteReplaces", "Anonymous", 24, "type X\ntap Enter", "Xnonymous", 0, false},
    {"InsertGoesInFront", "Anonymous", 24, "tap Insert\ntype X\ntap Enter", "XAnonymous", 0, false},
    {"InsertTwiceIsOverwrite", "Anonymous", 24, "tap Insert\ntap Insert\ntype X\ntap Enter",
     "Xnonymous", 0, false},
    {"BackspaceAtStartStays", "Anonymous", 24, "tap Backspace\ntype Z\ntap Enter", "Znonymous", 0,
     false},
    {"BackspaceRemovesBefore", "Anonymous", 24, "tap Right\ntap Right\ntap Backspace\ntap Enter",
     "Aonymous", 0, false},
    {"LeftAtStartLeaves", "Anonymous", 24, "tap Left", "Anonymous", 0, false},
    {"RightStopsPastLastCharacter", "Ab", 24, "tap Right\ntap Right\ntap Right\ntype c\ntap Enter",
     "Abc", 0, false},
    {"DeleteUnderCursor", "Anonymous", 24, "tap Right\ntap Delete\ntap Enter", "Aonymous", 0,
     false},
    {"DeleteAtEndNothing", "Ab", 24, "tap Right\ntap Right\ntap Delete\ntap Enter", "Ab", 0, false},
    {"CtrlEndDeletesToEnd", "Anonymous", 24,
     "tap Right\ntap Right\npress Ctrl\ntap End\nrelease Ctrl\ntap Enter", "An", 0, false},
    {"CtrlKeypadEndDeletesToEnd", "Anonymous", 24,
     "tap Right\npress Ctrl\ntap Kp1\nrelease Ctrl\ntap Enter", "A", 0, false},
    {"AltKeypadEnterDeletesToEnd", "Anonymous", 24,
     "tap Right\ntap Right\ntap Right\npress Alt\ntap KpEnter\nrelease Alt\ntap Enter", "Ano", 0,
     false},
    {"UpLeaves", "Anonymous", 24, "tap Right\ntap Up", "Anonymous", -1, false},
    {"DownLeaves", "Anonymous", 24, "tap Down", "Anonymous", 1, false},
    {"EscKeepsEdits", "Anonymous", 24, "type XY\ntap Esc", "XYonymous", 0, true},
    // Alt+] is an extended key with the scan code 27: not ESC.
    {"ScanCode27IsNoEsc", "Anonymous", 24, "press Alt\ntap ]\nrelease Alt\ntype X\ntap Enter",
     "Xnonymous", 0, false},
    {"CtrlAIsIgnored", "Anonymous", 24, "press Ctrl\ntap A\nrelease Ctrl\ntap Enter", "Anonymous",
     0, false},
    {"ControlCodesAreTyped", "Anonymous", 24, "press Ctrl\ntap B\nrelease Ctrl\ntap Enter",
     "\x02nonymous", 0, false},
    {"LastColumnEndsTheEdit", "", 20, "type 12345678901234567890Q", "12345678901234567890", 0,
     false},
    {"InsertIntoFullDropsLast", "ABCDEFGHIJKLMNOPQRSTUVWX", 24, "tap Insert\ntype z\ntap Enter",
     "zABCDEFGHIJKLMNOPQRSTUVW", 0, false},
    {"OverwriteInFullStaysFull", "ABCDEFGHIJKLMNOPQRSTUVWX", 24, "type z\ntap Enter",
     "zBCDEFGHIJKLMNOPQRSTUVWX", 0, false},
};

class EditFieldKeys : public ScreenTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditFieldKeys, EditsInPlace) {
  const EditCase& c = GetParam();
  FieldText text = FieldText::Of(c.initial);
  Keys(c.keys);
  // A colour pair unlike the field's own, so that the checks for yellow on blue below can pass
  // only if EditField set it.
  s.TextAttr = Attr(Colour::kCyan, Colour::kRed);
  const FieldExit exit = EditField(pc, s, text, 34, 13, c.width);
  EXPECT_EQ(std::string(text.view()), c.expected);
  EXPECT_EQ(exit.rowChange, c.result);
  EXPECT_EQ(exit.escaped, c.escaped);
  // Left behind: the string and blanks in yellow on blue, the cursor hidden.
  const std::string expected = c.expected;
  EXPECT_EQ(Text(34, 13, c.width),
            expected + std::string(static_cast<std::size_t>(c.width) - expected.size(), ' '));
  EXPECT_TRUE(AllAttr(34, 13, c.width, Attr(Colour::kYellow, Colour::kBlue)));
  EXPECT_EQ(s.TextAttr, Attr(Colour::kYellow, Colour::kBlue));
  EXPECT_FALSE(pc.video().CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, EditFieldKeys, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

class EditFieldScreen : public ScreenTest {};

TEST_F(EditFieldScreen, EmptyFieldShowsUnderscoresWhileEdited) {
  const test::ScratchDir scratch;
  const std::string dump = scratch.File("dump.txt");
  // The dump is taken while the field still waits for a key; Enter then ends the edit. By the time
  // the call returns the underscores have become blanks, as the last check shows.
  Keys("wait 100\ndump-text " + dump + "\ntap Enter");
  FieldText text;
  s.TextAttr = Attr(Colour::kCyan, Colour::kRed);
  EXPECT_EQ(EditField(pc, s, text, 34, 13, 24).rowChange, 0);
  std::ifstream in(dump);
  std::string line;
  for (int row = 1; row <= 13; ++row) std::getline(in, line);
  EXPECT_EQ(line.substr(33, 24), std::string(24, '_'));
  EXPECT_EQ(Text(34, 13, 24), std::string(24, ' '));
}

}  // namespace
}  // namespace kestrane
