/*
 * Keeps the high-score table and converts it to and from its file image. TakeDuelRow finds the row
 * for an opponent and AddToCounters counts a battle in it; SaveScores repeats the run's bookings
 * on the file's current contents, then sorts and encodes the result. Sorting moves duel rows, so
 * their numbers hold only until the next save, and a duel is booked by the opponent's name
 * instead.
 */
#include "scores/scores.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/pc.h"
#include "textui/text.h"

namespace kestrane {
namespace {

// Kills take bytes 0..55, deaths 56..111 and names 112..461, each name being a length byte and 24
// characters.
constexpr std::size_t kKillsOffset = 0;
constexpr std::size_t kDeathsOffset = 4 * kScoreRows;
constexpr std::size_t kNamesOffset = 8 * kScoreRows;
constexpr std::size_t kNameBytes = 1 + kScoreNameLength;
static_assert(kNamesOffset + kNameBytes * kScoreRows == kScoresBytes);

// Shifting puts the low byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void PutInt32(ScoresImage& image, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    image[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    bits |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  }
  return static_cast<std::int32_t>(bits);
}

}  // namespace

ScoresImage EncodeScores(const Scores& scores) {
  ScoresImage image{};
  for (std::size_t r = 0; r < kScoreRows; ++r) {
    PutInt32(image, kKillsOffset + 4 * r, scores.Kills[r]);
    PutInt32(image, kDeathsOffset + 4 * r, scores.Deaths[r]);
    const ScoreName& name = scores.Names[r];
    const std::size_t at = kNamesOffset + kNameBytes * r;
    image[at] = name.length;
    // Characters beyond the name's length are stored too, so each row keeps its fixed size.
    for (std::size_t i = 0; i < kScoreNameLength; ++i)
      image[at + 1 + i] = static_cast<std::uint8_t>(name.chars[i]);
  }
  return image;
}

Scores DecodeScores(std::span<const std::uint8_t> bytes) {
  Scores scores;
  if (bytes.size() >= kScoresBytes) {
    for (std::size_t r = 0; r < kScoreRows; ++r) {
      scores.Kills[r] = GetInt32(bytes, kKillsOffset + 4 * r);
      scores.Deaths[r] = GetInt32(bytes, kDeathsOffset + 4 * r);
      ScoreName& name = scores.Names[r];
      const std::size_t at = kNamesOffset + kNameBytes * r;
      name.length = std::min<std::uint8_t>(bytes[at], kScoreNameLength);
      for (std::size_t i = 0; i < kScoreNameLength; ++i)
        name.chars[i] = static_cast<char>(bytes[at + 1 + i]);
    }
  }
  // Done for decoded and empty tables alike, so the fixed names win over what the file held here.
  for (std::size_t r = 0; r < kSingleRows; ++r) scores.Names[r].Assign(kSingleRowNames[r]);
  for (std::size_t r = kSingleRows; r < kScoreRows; ++r)
    if (scores.Names[r].length == 0) scores.Names[r].Assign(std::string_view(&kEmptyMark, 1));
  return scores;
}

bool NameGreater(const ScoreName& a, const ScoreName& b) {
  // x > y is asked as y < x, hence the swapped ranges. Where char is signed, kEmptyMark (0xFE)
  // would be negative and sort ahead of the letters, so bytes compare unsigned.
  const std::string_view x = a.view(), y = b.view();
  return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(), [](char p, char q) {
    return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  });
}

void SortScores(Scores& scores) {
  for (std::size_t i = kSingleRows; i + 1 < kScoreRows; ++i) {
    // Each pass carries the smallest remaining name up to index i, so the duel rows before i are
    // already final.
    for (std::size_t j = kScoreRows - 1; j > i; --j) {
      if (NameGreater(scores.Names[j - 1], scores.Names[j])) {
        std::swap(scores.Names[j - 1], scores.Names[j]);
        std::swap(scores.Kills[j - 1], scores.Kills[j]);
        std::swap(scores.Deaths[j - 1], scores.Deaths[j]);
      }
    }
  }
}

void AddToCounters(Scores& scores, int row, std::uint32_t kills, std::uint32_t deaths) {
  // Unsigned sums wrap without overflow; back to signed is modular.
  auto add = [](std::int32_t& counter, std::uint32_t amount) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + amount);
  };
  // A row of 0 would index far outside the arrays; SaveScores turns it into a duel row before
  // calling.
  const auto r = static_cast<std::size_t>(row - 1);
  add(scores.Kills[r], kills);
  add(scores.Deaths[r], deaths);
}

int TakeDuelRow(Scores& scores, std::string_view name) {
  const std::string_view empty(&kEmptyMark, 1);
  std::size_t row = kSingleRows;
  // Stops at the opponent's row or a free one, whichever comes first. An opponent's row behind a
  // free one would be missed; sorting puts the free rows after plain ASCII names.
  while (row < kScoreRows && scores.Names[row].view() != name && scores.Names[row].view() != empty)
    ++row;
  if (row == kScoreRows) {
    row = kSingleRows;
    // Only strictly fewer kills move the choice on, so the lowest row wins a tie.
    for (std::size_t r = row + 1; r < kScoreRows; ++r)
      if (scores.Kills[r] < scores.Kills[row]) row = r;
    scores.Kills[row] = 0;
    scores.Deaths[row] = 0;
  }
  scores.Names[row].Assign(name);
  return static_cast<int>(row) + 1;
}

void LoadScores(Pc& pc, Scores& scores) {
  std::vector<std::uint8_t> bytes;
  if (!pc.ReadFile(kScoreFileName, bytes)) bytes.clear();
  scores = DecodeScores(bytes);
}

void SaveScores(Pc& pc, Scores& scores, std::span<const ScoreBooking> bookings) {
  const bool written = pc.UpdateFile(kScoreFileName, [&](const std::vector<std::uint8_t>* present) {
    // Booked again with the rules of the battle launcher: the same row for a
    // Single battle, the opponent's row found or taken for a duel. On the
    // table this run loaded, that repeats what the run did.
    if (present && present->size() >= kScoresBytes) {
      scores = DecodeScores(*present);
      for (const ScoreBooking& b : bookings) {
        const int row = b.row != 0 ? b.row : TakeDuelRow(scores, b.opponent.view());
        AddToCounters(scores, row, b.kills, b.deaths);
      }
    }
    // Sorts the caller's own table before encoding, so memory and file image agree in row order.
    SortScores(scores);
    const ScoresImage image = EncodeScores(scores);
    return std::vector<std::uint8_t>(image.begin(), image.end());
  });
  if (!written) DiskError(pc);
}

std::string FormatScore(std::int32_t kills, std::int32_t deaths) {
  if (deaths == 0) return {};
  // Hundredths, exactly: the quotient of kills * 100 by deaths, halves away
  // from zero.
  std::int64_t num = static_cast<std::int64_t>(kills) * 100;
  // 64 bits can hold the negation of -2^31, which 32 bits cannot.
  std::int64_t den = deaths;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const bool negative = num < 0;
  const std::int64_t magnitude = negative ? -num : num;
  // Adding half the divisor first rounds halves up: 1 kill in 8 deaths gives (200 + 8) / 16 = 13,
  // shown as 0.13.
  const std::int64_t hundredths = (2 * magnitude + den) / (2 * den);
  const auto cents = static_cast<int>(hundredths % 100);
  // A score that rounds to zero loses its sign: -1 by 1000 gives 0.00.
  const std::string text =
      (negative && hundredths != 0 ? "-" : "") + std::to_string(hundredths / 100) + "." +
      static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
  return RightAligned(text, 11);
}

}  // namespace kestrane
