#pragma once
// The game's two files as bytes, built and read field by field at their
// offsets (not through the game's own codecs, so a fault in those cannot hide
// behind them).
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrane::test {

// The settings file, 36 bytes; the defaults are the game's.
struct SettingsFile {
  std::uint8_t warMode = 0;  // 1 = Duel
  std::uint8_t keyDamp = 1;
  std::uint8_t frameRate = 0;
  std::uint8_t enemies = 1;
  std::string codename = "Anonymous";  // up to 24 characters, zero-padded
  std::uint8_t port = 1;               // COM1
  std::uint16_t baud = 0;
  std::uint8_t hayesModem = 0;
  std::uint8_t bbsDoor = 0;
  char dialType = 'T';

  std::string Bytes() const;
};

// The 36 bytes that the defaults make.
std::string DefaultSettingsFile();

// The score file, 462 bytes: the Kills of rows 1..14 from offset 0, their
// Deaths from 56 (signed 32-bit, little-endian), then 14 names of a length
// byte and 24 characters from 112.
constexpr std::size_t kScoreFileBytes = 462;
constexpr std::size_t KillsAt(int row) { return 4 * static_cast<std::size_t>(row - 1); }
constexpr std::size_t DeathsAt(int row) { return 56 + 4 * static_cast<std::size_t>(row - 1); }
constexpr std::size_t NameAt(int row) { return 112 + 25 * static_cast<std::size_t>(row - 1); }

void Put32(std::string& bytes, std::size_t offset, std::int32_t value);
std::int32_t Int32At(const std::string& bytes, std::size_t offset);
// A name's length byte, then `chars` (the length may claim more).
void PutName(std::string& bytes, int row, std::uint8_t length, const std::string& chars);

struct ScoreRow {
  std::int32_t kills, deaths;
  std::string name;
};
// Row 1..14 of a score file.
ScoreRow ReadScoreRow(const std::string& file, int row);

}  // namespace kestrane::test
