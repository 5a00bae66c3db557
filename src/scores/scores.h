#pragma once
// The high-score table: 14 rows of a name and two signed 32-bit counters.
// Rows 1..4 count the Single battles against 1..4 enemies, rows 5..14 the
// duel opponents met. Stored whole as the score file, little-endian, packed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "textui/short_string.h"

namespace kestrane {

class Pc;

constexpr int kScoreRows = 14;
constexpr int kSingleRows = 4;  // rows 1..4; the duel rows follow
constexpr std::size_t kScoreNameLength = 24;
using ScoreName = ShortString<kScoreNameLength>;

// The one-character name of a duel row that no opponent has taken yet (CP437
// code 254, a small square). It sorts after every plain ASCII name.
constexpr char EmptyMark = '\xFE';

inline const std::string kScoreFileName = "KESTRANE.SCO";

// Arrays indexed by row - 1: [0] is row 1.
struct Scores {
  std::array<std::int32_t, kScoreRows> Kills{};
  std::array<std::int32_t, kScoreRows> Deaths{};
  std::array<ScoreName, kScoreRows> Names{};

  friend bool operator==(const Scores&, const Scores&) = default;
};

constexpr std::size_t kScoresBytes = 462;
using ScoresImage = std::array<std::uint8_t, kScoresBytes>;

// The names rows 1..4 always carry.
constexpr std::array<std::string_view, kSingleRows> kSingleRowNames = {
    "One   Enemy Ship", "Two   Enemy Ships", "Three Enemy Ships", "Four  Enemy Ships"};

// The record's file image.
ScoresImage EncodeScores(const Scores& scores);
// The table from a file's bytes, named as after loading: fewer than 462 bytes
// give the empty table, more are cut to the first 462; a name length above 24
// reads as 24. Rows 1..4 get their fixed names and every empty duel name
// becomes EmptyMark; counters are taken as they stand.
Scores DecodeScores(std::span<const std::uint8_t> bytes);

// Name order of the sort: code by code, unsigned; a name that begins another
// comes first.
bool NameGreater(const ScoreName& a, const ScoreName& b);
// Exchange sort of rows 5..14 by name, rows moved whole; equal names keep
// their order. Rows 1..4 stay where they are.
void SortScores(Scores& scores);

// Fills the table from the score file; a file that cannot be read, or is too
// short, gives the empty table, silently.
void LoadScores(Pc& pc, Scores& scores);
// Sorts the table and replaces the score file; a failed write shows the Disk
// Error box and leaves the earlier file as it was.
void SaveScores(Pc& pc, Scores& scores);

// A row's score, Kills / Deaths with two decimals rounded to the nearest
// hundredth (halves away from zero), right-aligned in 11 columns; empty when
// Deaths is 0.
std::string FormatScore(std::int32_t kills, std::int32_t deaths);

}  // namespace kestrane
