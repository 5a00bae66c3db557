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
constexpr char kEmptyMark = '\xFE';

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
// becomes kEmptyMark; counters are taken as they stand.
Scores DecodeScores(std::span<const std::uint8_t> bytes);

// Name order of the sort: code by code, unsigned; a name that begins another
// comes first.
bool NameGreater(const ScoreName& a, const ScoreName& b);
// Exchange sort of rows 5..14 by name, rows moved whole; equal names keep
// their order. Rows 1..4 stay where they are.
void SortScores(Scores& scores);

// Adds a battle to the counters of `row` (1..14). They are 32-bit counters:
// past 2^31 - 1 they go on from -2^31, as two's complement.
void AddToCounters(Scores& scores, int row, std::uint32_t kills, std::uint32_t deaths);
// The duel row (5..14) of opponent `name`: its own row or the first free one;
// with all ten taken by others, the lowest-numbered row with the fewest kills
// starts again from nothing. The row takes the name; returns its number.
int TakeDuelRow(Scores& scores, std::string_view name);

// A battle this run booked, kept so that it can be booked once more into a
// table that another program sharing the directory wrote meanwhile.
struct ScoreBooking {
  int row = 0;         // a Single row 1..4, or 0: the duel row of `opponent`
  ScoreName opponent;  // as its row is named
  std::uint32_t kills = 0, deaths = 0;

  friend bool operator==(const ScoreBooking&, const ScoreBooking&) = default;
};

// Fills the table from the score file; a file that cannot be read, or is too
// short, gives the empty table, silently.
void LoadScores(Pc& pc, Scores& scores);
// Replaces the score file, under a lock that other programs saving the same
// file wait for: this run's `bookings` are booked again into the table the
// file holds by then (or, when it cannot be read or is too short, `scores`,
// this run's own table, is taken as it is), and the result is sorted, left in
// `scores` and written. A run alone writes just its own table. A failed write
// shows the Disk Error box and leaves the earlier file as it was.
void SaveScores(Pc& pc, Scores& scores, std::span<const ScoreBooking> bookings);

// A row's score, Kills / Deaths with two decimals rounded to the nearest
// hundredth (halves away from zero), right-aligned in 11 columns; empty when
// Deaths is 0.
std::string FormatScore(std::int32_t kills, std::int32_t deaths);

}  // namespace kestrane
