// The settings record: its file image, loading with its mends, saving and the
// Disk Error box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "settings/settings.h"
#include "support/scratch.h"
#include "textui/text.h"

namespace kestrane {
namespace {

constexpr int kNoon = 12 * 3600;

// The expected 36 bytes, set by hand and not through EncodeSettings, so that the layout is checked
// independently. Bytes 0 to 3 hold WarMode, KeyDamp, FrameRate and Enemies, byte 4 the codename's
// length and 5 to 28 its characters. Port follows at 29 and Baud at 31 as two-byte words, then
// HayesModem, BbsDoor and DialType. Whatever isn't set here is zero by default, Baud included.
SettingsImage DefaultImage() {
  SettingsImage image{};
  image[1] = 1;  // KeyDamp
  image[3] = 1;  // Enemies
  // The length of the codename below; it must match the number of letters copied.
  image[4] = 9;
  const std::string name = "Anonymous";
  std::copy(name.begin(), name.end(), image.begin() + 5);
  image[29] = 1;  // Port
  image[35] = 'T';
  return image;
}

TEST(SettingsImage, DefaultsLieAtTheirOffsets) {
  EXPECT_EQ(EncodeSettings(Settings{}), DefaultImage());
}

// 19200 is 0x4B00, so byte 31 holds 0x00 and byte 32 holds 0x4B. Port starts at the odd offset 29,
// with no padding after the codename.
TEST(SettingsImage, WordsAreLittleEndianAndPacked) {
  Settings s;
  s.Port = 3;
  s.Baud = 19200;
  s.WarMode = kWarDuel;
  s.FrameRate = kFrame9Hz;
  s.Enemies = 4;
  s.HayesModem = 1;
  s.DialType = 'P';
  const SettingsImage image = EncodeSettings(s);
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(image[2], 2);
  EXPECT_EQ(image[3], 4);
  EXPECT_EQ(image[29], 0x03);
  EXPECT_EQ(image[30], 0x00);
  EXPECT_EQ(image[31], 0x00);
  EXPECT_EQ(image[32], 0x4B);
  EXPECT_EQ(image[33], 1);
  EXPECT_EQ(image[34], 0);
  EXPECT_EQ(image[35], 'P');
}

TEST(SettingsImage, RoundTripKeepsEveryFieldAndTheBytesPastTheCodename) {
  // A name that fills all 24 places, an empty one and one shorter than the default.
  for (const std::string& name : {std::string(24, 'Z'), std::string(), std::string("Al")}) {
    Settings s;
    s.Codename.Assign(name);  // "Al" leaves "onymous" lying past the length
    s.KeyDamp = 0;
    s.Port = 4;
    s.Baud = 300;
    s.BbsDoor = 1;
    const SettingsImage image = EncodeSettings(s);
    const Settings back = DecodeSettings(image);
    EXPECT_EQ(back, s) << name;
    EXPECT_EQ(back.Codename.view(), name);
    // Comparing the images again catches leftover bytes past the length, which the visible name
    // would not show.
    EXPECT_EQ(EncodeSettings(back), image);
  }
}

// A codename length above 24 is cut to 24. Enemies outside 1 to 4 becomes 1, an unknown WarMode
// becomes Single and an unknown FrameRate becomes Fast, while a KeyDamp of 7 becomes 1. The last
// three rows show fields that are loaded unchanged whatever they hold.
TEST(SettingsImage, LoadMendsValuesThatWouldIndexPastATableOrSpillIntoTheModeByte) {
  struct Mend {
    const char* what;
    std::size_t offset;
    std::uint8_t stored;
    std::uint8_t loaded;
  };
  const Mend mends[] = {
      {"codename length", 4, 25, 24},
      {"codename length", 4, 255, 24},
      {"Enemies", 3, 0, 1},
      {"Enemies", 3, 5, 1},
      {"Enemies", 3, 4, 4},
      {"WarMode", 0, 2, kWarSingle},
      {"WarMode", 0, 1, kWarDuel},
      {"FrameRate", 2, 3, kFrameFast},
      {"FrameRate", 2, 2, kFrame9Hz},
      {"KeyDamp", 1, 7, 1},
      {"KeyDamp", 1, 0, 0},
      {"BbsDoor, as it stands", 34, 2, 2},
      {"HayesModem, as it stands", 33, 9, 9},
      {"DialType, as it stands", 35, 'X', 'X'},
  };
  for (const Mend& m : mends) {
    SettingsImage image = DefaultImage();
    image[m.offset] = m.stored;
    // Encoding the loaded record again puts the mended value back at the same offset, so one
    // comparison serves all the fields.
    EXPECT_EQ(EncodeSettings(DecodeSettings(image))[m.offset], m.loaded) << m.what;
  }
}

// Port and Baud have no range check on loading: 7 is kept, and the bytes 0x34 and 0x12 give
// 0x1234.
TEST(SettingsImage, OtherWordsAreTakenAsTheyStand) {
  SettingsImage image = DefaultImage();
  image[29] = 0x07;  // Port 7
  image[31] = 0x34;
  image[32] = 0x12;
  const Settings s = DecodeSettings(image);
  EXPECT_EQ(s.Port, 7);
  EXPECT_EQ(s.Baud, 0x1234);
}

TEST(SettingsImage, ShortGivesDefaultsAndLongGivesItsFirst36Bytes) {
  Settings duel;
  duel.WarMode = kWarDuel;
  const SettingsImage image = EncodeSettings(duel);
  std::vector<std::uint8_t> bytes(image.begin(), image.end());

  // With 35 bytes nothing is taken over, not even the WarMode byte that is present, so the result
  // is Single again.
  std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(DecodeSettings(shorter), Settings{});
  EXPECT_EQ(DecodeSettings({}), Settings{});

  // The three extra bytes make 39; those after the first 36 have no effect.
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF});
  EXPECT_EQ(DecodeSettings(bytes), duel);
}

// Gives each test its own PC and a file name in a scratch directory; the file itself doesn't exist
// until a test saves it.
class SettingsFile : public ::testing::Test {
 protected:
  // Opened as binary so that no byte is translated and the size can be compared exactly. A file
  // that can't be opened gives an empty string.
  std::string Contents() const {
    std::ifstream in(name_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The virtual clock lets the wait of the Disk Error box be measured in PC time.
  Pc pc_{Clock::Kind::Virtual, kNoon};
  test::ScratchDir scratch_;
  // Built from scratch_, so it must stay declared after it: members are initialised in the order
  // of declaration.
  std::string name_ = scratch_.File("KESTRANE.SET");
};

// The record is filled with other values first, to show that loading replaces them with the
// defaults and doesn't leave them standing.
TEST_F(SettingsFile, MissingFileGivesDefaultsAndCreatesNothing) {
  Settings s;
  s.WarMode = kWarDuel;
  s.Codename.Assign("Someone");
  LoadSettings(pc_, name_, s);
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(s.Codename.view(), "Anonymous");
  EXPECT_FALSE(std::filesystem::exists(name_));
}

TEST_F(SettingsFile, SaveWritesExactly36BytesThatLoadBack) {
  Settings s;
  s.Codename.Assign("Red Five");
  s.Baud = 9600;
  SaveSettings(pc_, name_, s);
  const std::string bytes = Contents();
  // Has to stop the test on a mismatch, because the comparison below walks 36 bytes of the string
  // without checking its end.
  ASSERT_EQ(bytes.size(), kSettingsBytes);
  const SettingsImage image = EncodeSettings(s);
  // The string's char may be signed, so it is cast before comparing; otherwise bytes from 0x80 up
  // would differ.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  Settings back;
  LoadSettings(pc_, name_, back);
  EXPECT_EQ(back, s);
  // Nothing drawn on success.
  EXPECT_EQ(CellChar(pc_, 25, 12), ' ');
}

TEST_F(SettingsFile, FailedSaveShowsDiskErrorForOneAndAHalfSeconds) {
  // The directory doesn't exist, so the file can't be created.
  const std::string unwritable = scratch_.File("no-such-dir/KESTRANE.SET");
  const Micros before = pc_.Now();
  SaveSettings(pc_, unwritable, Settings{});
  const Micros waited = pc_.Now() - before;
  // Times are in microseconds: at least 1.5 s, with 0.1 s of room above.
  EXPECT_GE(waited, 1500000);
  EXPECT_LT(waited, 1600000);
  EXPECT_FALSE(std::filesystem::exists(unwritable));

  const std::uint8_t frame = Attr(Colour::kYellow, Colour::kRed);
  const std::uint8_t blinking = Attr(Colour::kYellow + Colour::kBlink, Colour::kRed);
  const std::string rows[3] = {
      "\xC9" + std::string(28, '\xCD') + "\xBB",
      "\xBA        Disk Error          \xBA",
      "\xC8" + std::string(28, '\xCD') + "\xBC",
  };
  // The box takes columns 25 to 54 of rows 12 to 14. It is read after SaveSettings has returned,
  // so it is still on the screen then.
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; i < 30; ++i) {
      const int column = 25 + i;
      EXPECT_EQ(CellChar(pc_, column, 12 + r), static_cast<std::uint8_t>(rows[r][i]))
          << column << "," << 12 + r;
      // The whole inside of the middle row blinks, blanks included, while the frame characters at
      // columns 25 and 54 stay steady.
      const bool words = r == 1 && column >= 26 && column <= 53;
      EXPECT_EQ(CellAttr(pc_, column, 12 + r), words ? blinking : frame) << column;
    }
  }
  // The box covers only its own cells.
  EXPECT_EQ(CellAttr(pc_, 24, 13), Attr(Colour::kLightGrey, Colour::kBlack));
  EXPECT_EQ(CellAttr(pc_, 55, 13), Attr(Colour::kLightGrey, Colour::kBlack));
}

}  // namespace
}  // namespace kestrane
