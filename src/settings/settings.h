#pragma once
// The player's settings: one 36-byte record, stored whole as the settings
// file, little-endian and packed (Port starts at the odd offset 29).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "textui/short_string.h"

namespace kestrane {

class Pc;

constexpr std::uint8_t kWarSingle = 0;
constexpr std::uint8_t kWarDuel = 1;
constexpr std::uint8_t kFrameFast = 0;
constexpr std::uint8_t kFrame18Hz = 1;
constexpr std::uint8_t kFrame9Hz = 2;
constexpr std::uint8_t kMaxEnemies = 4;
constexpr std::size_t kCodenameLength = 24;

struct Settings {
  std::uint8_t WarMode = kWarSingle;
  std::uint8_t KeyDamp = 1;
  std::uint8_t FrameRate = kFrameFast;
  std::uint8_t Enemies = 1;
  ShortString<kCodenameLength> Codename = ShortString<kCodenameLength>::Of("Anonymous");
  std::uint16_t Port = 1;  // 1..4 = COM1..COM4
  std::uint16_t Baud = 0;  // 0 = leave the port's speed as it is
  std::uint8_t HayesModem = 0;
  std::uint8_t BbsDoor = 0;
  char DialType = 'T';  // 'T' tone, 'P' pulse

  friend bool operator==(const Settings&, const Settings&) = default;
};

constexpr std::size_t kSettingsBytes = 36;
using SettingsImage = std::array<std::uint8_t, kSettingsBytes>;

// The record's file image.
SettingsImage EncodeSettings(const Settings& settings);
// The record from a file's bytes: fewer than 36 give the defaults, more are
// cut to the first 36. Values that would index past a table or set a mode
// the dialogs never store are mended: a codename length above 24 reads as
// 24, Enemies outside 1..4 as 1, WarMode above 1 and FrameRate above 2 as
// their defaults. Everything else is taken as it stands.
Settings DecodeSettings(std::span<const std::uint8_t> bytes);

// Fills `settings` from the file `setFileName`; a file that cannot be opened
// or read gives the defaults, silently, and nothing is written.
void LoadSettings(Pc& pc, const std::string& setFileName, Settings& settings);
// Replaces the file `setFileName` by the record's 36 bytes; a failure shows
// the Disk Error box. Shows nothing on success.
void SaveSettings(Pc& pc, const std::string& setFileName, const Settings& settings);

}  // namespace kestrane
