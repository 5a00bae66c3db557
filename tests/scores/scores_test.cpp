/*
 * Checks the score table from its byte image up to the file on disk. Layout, name mending,
 * sorting, score text and counter arithmetic are tried on tables in memory, while the ScoreFiles
 * cases load and save a real file in a scratch directory. A typical file case loads a table, lets
 * Battle change it and note the bookings, puts other bytes on disk, and then saves. SaveScores
 * takes both the table and the bookings because it books them again on what the file holds by
 * then, and falls back on the table itself when that cannot be read. After a successful save the
 * caller's table is sorted and equals the file.
 */
#include "scores/scores.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "support/scratch.h"
#include "textui/text.h"

namespace kestrane {
namespace {

// The free-row mark, code 254, as a one-character string, so that it compares directly with what
// Name returns.
const std::string kEmpty(1, kEmptyMark);

// Rows count from 1 as on the score screen, the arrays from 0: row 5 is Names[4]. Row 0 would
// index before the array.
std::string Name(const Scores& s, int row) { return std::string(s.Names[row - 1].view()); }

// No bytes at all is shorter than a record, and decoding anything too short yields the empty
// table.
Scores EmptyTable() { return DecodeScores({}); }

// The record is 14 four-byte kill counters at 0, 14 death counters at 56, then 14 name fields of
// 25 bytes from 112, which makes 462 bytes. A name field is a length byte followed by 24
// characters. Setting the first and last row of a block shows up a wrong start as well as a wrong
// stride: Kills[13] must land at 13 * 4 = 52 and Deaths[13] at 56 + 52 = 108.
TEST(ScoreFile, EncodesEveryFieldAtItsOffset) {
  Scores s = EmptyTable();
  s.Kills[0] = 0x01020304;
  s.Kills[13] = -2;
  s.Deaths[0] = 40000;
  s.Deaths[13] = 7;
  s.Names[13].Assign("Zed");
  const ScoresImage image = EncodeScores(s);
  EXPECT_EQ(image[0], 0x04);
  EXPECT_EQ(image[3], 0x01);
  EXPECT_EQ(image[52], 0xFE);  // -2, little-endian
  EXPECT_EQ(image[55], 0xFF);
  EXPECT_EQ(image[56], 0x40);  // 40000 = 0x9C40
  EXPECT_EQ(image[57], 0x9C);
  EXPECT_EQ(image[108], 7);
  EXPECT_EQ(image[112], 16);  // "One   Enemy Ship"
  EXPECT_EQ(image[113], 'O');
  EXPECT_EQ(image[112 + 25 * 4], 1);  // row 5: the free-row mark
  EXPECT_EQ(image[113 + 25 * 4], 254);
  EXPECT_EQ(image[112 + 25 * 13], 3);  // row 14 ends at offset 461
  EXPECT_EQ(image[115 + 25 * 13], 'd');
  EXPECT_EQ(DecodeScores(image), s);
}

// A free duel row holds the mark character, not an empty name, so code looking for a free row has
// to compare with the mark.
TEST(ScoreFile, EmptyTableHasFixedSingleNamesAndFreeDuelRows) {
  const Scores s = EmptyTable();
  EXPECT_EQ(Name(s, 1), "One   Enemy Ship");
  EXPECT_EQ(Name(s, 2), "Two   Enemy Ships");
  EXPECT_EQ(Name(s, 3), "Three Enemy Ships");
  EXPECT_EQ(Name(s, 4), "Four  Enemy Ships");
  for (int row = 5; row <= 14; ++row) EXPECT_EQ(Name(s, row), kEmpty) << row;
  for (int r = 0; r < kScoreRows; ++r) {
    EXPECT_EQ(s.Kills[r], 0);
    EXPECT_EQ(s.Deaths[r], 0);
  }
}

// Decoding repairs names only. A single row gets its fixed name back and an empty duel name
// becomes the free-row mark, but the counters of both rows stay, even the 5 and 9 of a row that
// now counts as free.
TEST(ScoreFile, DecodeMendsNamesAndKeepsCounters) {
  Scores written = EmptyTable();
  written.Names[1].Assign("Not the fixed name");
  written.Kills[1] = 12;
  written.Names[6].Assign("");
  written.Kills[6] = 5;
  written.Deaths[6] = 9;
  written.Names[7].Assign("pilot");
  const ScoresImage image = EncodeScores(written);
  std::vector<std::uint8_t> bytes(image.begin(), image.end());
  // Row 8's field starts at 112 + 175 = 287. The length 200 is cut to 24, the most the field can
  // hold, so the decoded name runs on past "pilot" and only its first five characters are compared
  // below.
  bytes[112 + 25 * 7] = 200;  // row 8's length byte beyond the field
  bytes.push_back(0x55);      // a longer file: only its first 462 bytes count

  const Scores s = DecodeScores(bytes);
  EXPECT_EQ(Name(s, 2), "Two   Enemy Ships");
  EXPECT_EQ(s.Kills[1], 12);
  EXPECT_EQ(Name(s, 7), kEmpty);
  EXPECT_EQ(s.Kills[6], 5);
  EXPECT_EQ(s.Deaths[6], 9);
  EXPECT_EQ(s.Names[7].length, 24);
  EXPECT_EQ(Name(s, 8).substr(0, 5), "pilot");
}

// One byte short, 461 instead of 462, discards the whole file. The 99 put into row 1's kills must
// not survive, so there is no partial decoding of the counters that did arrive.
TEST(ScoreFile, ShortFileGivesTheEmptyTable) {
  const ScoresImage full = EncodeScores(EmptyTable());
  std::vector<std::uint8_t> bytes(full.begin(), full.end() - 1);
  bytes[0] = 99;
  EXPECT_EQ(DecodeScores(bytes), EmptyTable());
}

// Only rows 5 to 14 are sorted; the four fixed rows keep their places. Names compare by character
// code, so "Anna" (A is 65) comes before "anna" (a is 97), and the mark, 254, puts free rows
// behind these names.
TEST(ScoreSort, NamesByCodeThenFreeRows) {
  Scores s = EmptyTable();
  s.Names[4].Assign("bob");
  s.Names[5].Assign("Anna");
  s.Names[6].Assign("anna");
  s.Kills[4] = 40000;  // above 16 bits, moved with its row
  s.Deaths[4] = -70000;
  s.Kills[5] = 1;
  s.Kills[6] = 2;
  s.Kills[9] = 3;  // a free row's counters move with it too
  SortScores(s);
  EXPECT_EQ(Name(s, 5), "Anna");
  EXPECT_EQ(Name(s, 6), "anna");
  EXPECT_EQ(Name(s, 7), "bob");
  for (int row = 8; row <= 14; ++row) EXPECT_EQ(Name(s, row), kEmpty) << row;
  EXPECT_EQ(s.Kills[4], 1);
  EXPECT_EQ(s.Kills[5], 2);
  EXPECT_EQ(s.Kills[6], 40000);
  EXPECT_EQ(s.Deaths[6], -70000);
  // The order among free rows is left open, so the 3 may be in any of these four rows, but it must
  // not be lost or doubled.
  EXPECT_EQ(s.Kills[7] + s.Kills[8] + s.Kills[9] + s.Kills[10], 3);
  EXPECT_EQ(Name(s, 1), "One   Enemy Ship");
}

// Codes compare as unsigned: 0x81 is 129 and sorts after "b", whereas as a signed char it would be
// negative and come first. The kills carry each row's starting position, which makes the order of
// equal names visible: "ab" started at 0, 3, 5 and 8.
TEST(ScoreSort, PrefixFirstHighCodesLastEqualNamesKeepOrder) {
  Scores s = EmptyTable();
  const char* names[10] = {"ab", "\x81x", "a", "ab", "Z", "ab", "", "b", "ab", "a"};
  for (int i = 0; i < 10; ++i) {
    s.Names[4 + i].Assign(names[i]);
    s.Kills[4 + i] = i;
  }
  SortScores(s);
  const char* sorted[10] = {"", "Z", "a", "a", "ab", "ab", "ab", "ab", "b", "\x81x"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Name(s, 5 + i), sorted[i]) << i;
  // The four "ab" rows in the order they had.
  EXPECT_EQ(s.Kills[8], 0);
  EXPECT_EQ(s.Kills[9], 3);
  EXPECT_EQ(s.Kills[10], 5);
  EXPECT_EQ(s.Kills[11], 8);
}

// The score is kills divided by deaths, padded on the left to 11 characters. A longer result is
// not cut: the largest value takes 13.
TEST(ScoreFormat, TwoDecimalsRoundedRightAligned) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t kills, deaths;
    const char* text;
  };
  // The edge cases: 1/8 is 0.125 and rounds up to 0.13; -1/300 rounds to zero and must not show a
  // minus sign; no deaths gives an empty text instead of a division by zero. The smallest counter
  // divided by -1 is 2147483648, which no longer fits 32 bits, so the quotient needs a wider type.
  const Case cases[] = {
      {7, 2, "       3.50"},       {1, 3, "       0.33"},
      {2, 3, "       0.67"},       {0, 4, "       0.00"},
      {1, 8, "       0.13"},       {-7, 2, "      -3.50"},
      {7, -2, "      -3.50"},      {-2, -3, "       0.67"},
      {-1, 300, "       0.00"},    {5, 0, ""},
      {kMax, 1, "2147483647.00"},  {kMin, -1, "2147483648.00"},
      {kMin, 1, "-2147483648.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatScore(c.kills, c.deaths), c.text) << c.kills << "/" << c.deaths;
}

// Signed overflow is undefined in C++, so the wrap has to come from unsigned arithmetic; that is
// why the amounts to add are unsigned. For example, max - 10 + 32767 passes the maximum by 32757,
// and the first step past it is the minimum, which leaves min + 32756. The sum 32772 shows that
// nothing wraps at 16 bits.
TEST(ScoreCounters, WrapAsTwosComplementPastTheLargestValue) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t before;
    std::uint32_t added;
    std::int32_t after;
  };
  const Case cases[] = {
      {kMax, 1, kMin},   {kMax - 10, 32767, kMin + 32756}, {-1, 1, 0}, {kMin, 0, kMin},
      {5, 32767, 32772},
  };
  for (const Case& c : cases) {
    Scores s = EmptyTable();
    s.Kills[6] = c.before;
    s.Deaths[6] = c.before;
    AddToCounters(s, 7, c.added, c.added);
    EXPECT_EQ(s.Kills[6], c.after) << c.before << " + " << c.added;
    EXPECT_EQ(s.Deaths[6], c.after) << c.before << " + " << c.added;
  }
}

// A PC whose current directory is a fresh temporary one.
class ScoreFiles : public ::testing::Test {
 protected:
  // The score file name is relative, so this has to run before a test loads or saves; otherwise
  // the file would be looked for in the directory the tests were started from.
  void SetUp() override { scratch_.MakeCurrent(); }
  static std::vector<std::uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Binary mode matters on both sides: the image contains arbitrary bytes, and a text mode could
  // translate some of them.
  static void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  Pc pc_{Clock::Kind::Virtual, 12 * 3600};
  test::ScratchDir scratch_;
};

// Loading replaces the caller's whole table, so the 77 disappears, and it does not create the
// file. As there is still no file at the save, the edited table itself is written.
TEST_F(ScoreFiles, MissingFileLoadsEmptyAndSaveWritesSortedRecord) {
  Scores s;
  s.Kills[0] = 77;
  LoadScores(pc_, s);
  EXPECT_EQ(s, EmptyTable());
  EXPECT_FALSE(std::filesystem::exists(kScoreFileName));

  s.Names[4].Assign("bob");
  s.Names[5].Assign("Anna");
  s.Kills[1] = 3;
  // Sorts s in place as well as writing it, which is why the reloaded table can be compared with s
  // at the end.
  SaveScores(pc_, s, {});
  const std::vector<std::uint8_t> bytes = FileBytes(kScoreFileName);
  ASSERT_EQ(bytes.size(), kScoresBytes);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes[112 + 25 * 4], 4);
  EXPECT_EQ(bytes[113 + 25 * 4], 'A');
  EXPECT_EQ(bytes[113 + 25 * 5], 'b');
  EXPECT_EQ(bytes[113 + 25 * 6], 254);

  Scores again;
  LoadScores(pc_, again);
  EXPECT_EQ(again, s);
}

// Saving does not depend on a change: a run without battles still creates the full 462-byte file.
TEST_F(ScoreFiles, UnchangedTableIsWrittenToo) {
  Scores s;
  LoadScores(pc_, s);
  SaveScores(pc_, s, {});
  EXPECT_EQ(FileBytes(kScoreFileName).size(), kScoresBytes);
}

TEST_F(ScoreFiles, ShortOrUnreadableFileLoadsEmpty) {
  WriteBytes(kScoreFileName, std::vector<std::uint8_t>(461, 1));
  Scores s;
  LoadScores(pc_, s);
  EXPECT_EQ(s, EmptyTable());

  std::filesystem::remove(kScoreFileName);
  std::filesystem::create_directory(kScoreFileName);  // opens, but cannot be read
  LoadScores(pc_, s);
  EXPECT_EQ(s, EmptyTable());
}

// What a run does to its table: a Single battle into its row, a duel into the
// opponent's row, found or taken as the battle launcher does; and the note of
// it that the exit books again.
void Battle(Scores& table, std::vector<ScoreBooking>& bookings, ScoreBooking booking) {
  // Row 0 in a booking means a duel. Its row is looked up by name at booking time, because the
  // same opponent can be on another row in another table.
  const int row = booking.row != 0 ? booking.row : TakeDuelRow(table, booking.opponent.view());
  AddToCounters(table, row, booking.kills, booking.deaths);
  bookings.push_back(booking);
}

// Kills and deaths in a booking are amounts to add, not totals, so they can be applied to whatever
// table is found later.
ScoreBooking Single(int row, std::uint32_t kills, std::uint32_t deaths) {
  return {row, {}, kills, deaths};
}
ScoreBooking Duel(std::string_view name, std::uint32_t kills, std::uint32_t deaths) {
  return {0, ScoreName::Of(name), kills, deaths};
}

// All ten duel rows taken, names in order, bytes past the names' ends that
// are not zero: the file a long-used directory holds.
Scores FullTable() {
  Scores s = EmptyTable();
  for (int i = 0; i < 10; ++i) {
    ScoreName& name = s.Names[static_cast<std::size_t>(4 + i)];
    // Fill first, then assign: the other way round the fill would overwrite the name.
    name.chars.fill(static_cast<char>('a' + i));
    name.Assign(std::string("P") + static_cast<char>('0' + i));
    s.Kills[static_cast<std::size_t>(4 + i)] = 10 - (i % 3);
  }
  s.Kills[0] = 123;
  // One more death in row 1 wraps this counter to the smallest value.
  s.Deaths[0] = std::numeric_limits<std::int32_t>::max();
  return s;
}

// When nobody else has written the file, booking again on it must give the same bytes as this
// run's own sorted table. Adding the bookings to the table in memory instead would count them
// twice. The comparison is byte for byte, so the leftovers behind the names have to survive as
// well.
TEST_F(ScoreFiles, ARunAloneWritesExactlyItsOwnSortedTable) {
  const std::vector<std::vector<ScoreBooking>> runs = {
      {},
      {Single(1, 7, 1), Single(1, 0, 1)},
      {Duel("P3", 1, 0), Duel("Newcomer", 0, 1), Duel("Newcomer", 1, 1), Single(4, 2, 0)},
      {Duel("Zed", 1, 0), Duel("Amy", 0, 0), Duel("P9", 0, 1)},  // two take rows over
  };
  for (const auto& battles : runs) {
    const ScoresImage planted = EncodeScores(FullTable());
    WriteBytes(kScoreFileName, {planted.begin(), planted.end()});
    Scores s;
    LoadScores(pc_, s);
    std::vector<ScoreBooking> bookings;
    for (const ScoreBooking& b : battles) Battle(s, bookings, b);
    // Taken before the save, since SaveScores changes s itself.
    Scores expected = s;
    SortScores(expected);
    const ScoresImage image = EncodeScores(expected);

    SaveScores(pc_, s, bookings);
    EXPECT_EQ(FileBytes(kScoreFileName), std::vector<std::uint8_t>(image.begin(), image.end()))
        << battles.size() << " battles";
    EXPECT_EQ(s, expected);
  }
}

// The saved result must be the other program's table plus this run's bookings. In the first case
// row 2 goes from 40 kills and 5 deaths to 49 and 6, and Bob from 3 kills to 4. In the second,
// Newcomer had a free row in this run's table but has to displace P2 in theirs, starting from zero
// there.
TEST_F(ScoreFiles, BookingsGoIntoTheTableAnotherProgramWroteMeanwhile) {
  // This run starts from the empty table, books, and before it ends another
  // program sharing the directory writes `theirs`.
  struct Case {
    const char* what;
    Scores theirs;
    std::vector<ScoreBooking> mine;
    std::vector<std::pair<std::string, std::pair<std::int32_t, std::int32_t>>>
        rows;  // name: kills, deaths
  };
  Scores twoOthers = EmptyTable();
  twoOthers.Names[4].Assign("Bob");
  twoOthers.Kills[4] = 3;
  twoOthers.Deaths[4] = 1;
  twoOthers.Names[5].Assign("Cy");
  twoOthers.Deaths[1] = 5;
  twoOthers.Kills[1] = 40;
  const Case cases[] = {
      {"counters add up",
       twoOthers,
       {Single(2, 9, 1), Duel("Bob", 1, 0), Duel("Ann", 0, 1)},
       {{"Two   Enemy Ships", {49, 6}}, {"Ann", {0, 1}}, {"Bob", {4, 1}}, {"Cy", {0, 0}}}},
      {"a full table: the fewest kills make room",
       FullTable(),
       {Duel("Newcomer", 1, 1), Duel("Newcomer", 1, 0)},
       // P2, P5 and P8 have 8 kills; P2 comes first.
       {{"Newcomer", {2, 1}}, {"P0", {10, 0}}, {"P5", {8, 0}}, {"P8", {8, 0}}}},
      {"a counter at its largest",
       FullTable(),
       {Single(1, 1, 1)},
       {{"One   Enemy Ship", {124, std::numeric_limits<std::int32_t>::min()}}}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kScoreFileName);
    Scores s;
    LoadScores(pc_, s);
    std::vector<ScoreBooking> bookings;
    for (const ScoreBooking& b : c.mine) Battle(s, bookings, b);
    const ScoresImage theirs = EncodeScores(c.theirs);
    // Written after the load and the battles, so this run's table knows nothing of it and only the
    // save can bring the two together.
    WriteBytes(kScoreFileName, {theirs.begin(), theirs.end()});

    SaveScores(pc_, s, bookings);
    const Scores saved = DecodeScores(FileBytes(kScoreFileName));
    EXPECT_EQ(saved, s) << c.what;
    for (const auto& [name, counters] : c.rows) {
      int row = 1;
      while (row <= kScoreRows && Name(saved, row) != name) ++row;
      // A name that is not found leaves row at 15; stopping here keeps the next lines from reading
      // past the arrays.
      ASSERT_LE(row, kScoreRows) << c.what << ": " << name;
      EXPECT_EQ(saved.Kills[row - 1], counters.first) << c.what << ": " << name;
      EXPECT_EQ(saved.Deaths[row - 1], counters.second) << c.what << ": " << name;
    }
    // Starts with the pair of rows 5 and 6, because the fixed names above are not in alphabetical
    // order. Equal neighbours, such as two free rows, are allowed.
    for (int row = 6; row <= kScoreRows; ++row)
      EXPECT_FALSE(NameGreater(saved.Names[row - 2], saved.Names[row - 1])) << c.what << " sorted";
  }
}

// Zero bytes and 461 bytes are both too short for a table. Bob must end with 1 kill: the table in
// memory already contains the booking, and adding it again would give 2.
TEST_F(ScoreFiles, AFileUnreadableAtTheEndGivesThisRunsTable) {
  Scores s;
  LoadScores(pc_, s);
  std::vector<ScoreBooking> bookings;
  Battle(s, bookings, Duel("Bob", 1, 0));
  Scores expected = s;
  SortScores(expected);
  for (const std::size_t size : {std::size_t{0}, kScoresBytes - 1}) {
    WriteBytes(kScoreFileName, std::vector<std::uint8_t>(size, 7));
    // A fresh copy for each size, because saving sorts the table it is given.
    Scores mine = s;
    SaveScores(pc_, mine, bookings);
    EXPECT_EQ(DecodeScores(FileBytes(kScoreFileName)), expected) << size;
  }
}

TEST_F(ScoreFiles, FailedWriteShowsDiskErrorAndKeepsNothingHalfWritten) {
  // A directory that is not empty can be neither read as the score file nor replaced by one, so
  // the save has to fail at its last step.
  std::filesystem::create_directories(std::filesystem::path(kScoreFileName) / "x");
  Scores s;
  LoadScores(pc_, s);
  const Micros before = pc_.Now();
  SaveScores(pc_, s, {});
  // The message stays up for at least 1.5 seconds of the PC's clock, given here in microseconds.
  EXPECT_GE(pc_.Now() - before, 1500 * 1000);
  std::string row13;
  for (int column = 25; column <= 54; ++column)
    row13 += static_cast<char>(CellChar(pc_, column, 13));
  EXPECT_EQ(row13, "\xBA        Disk Error          \xBA");
  EXPECT_TRUE(std::filesystem::is_directory(kScoreFileName));
  // No temporary file stays behind; the lock file does.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
    entries.push_back(entry.path().filename());
  // Directory iteration has no guaranteed order, so the names are sorted before comparing.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{kScoreFileName, kScoreFileName + ".lock"}));
}

}  // namespace
}  // namespace kestrane
