/*
 * Converts the settings record to and from its fixed file image and moves that image to and from
 * disk. Fields are placed by explicit offsets, so the file layout does not depend on how the
 * compiler lays out the struct. Encoding writes values as they are; range checks happen on
 * decoding, which also supplies the defaults when a load fails.
 */
#include "settings/settings.h"

#include <algorithm>
#include <vector>

#include "platform/pc.h"
#include "textui/text.h"

namespace kestrane {
namespace {

// Offsets in the file image.
constexpr std::size_t kWarModeAt = 0;
constexpr std::size_t kKeyDampAt = 1;
constexpr std::size_t kFrameRateAt = 2;
constexpr std::size_t kEnemiesAt = 3;
constexpr std::size_t kCodenameAt = 4;  // length byte, then 24 characters
// The codename's length byte at 4 and its characters at 5 to 28 end just before this offset.
constexpr std::size_t kPortAt = 29;
constexpr std::size_t kBaudAt = 31;
constexpr std::size_t kHayesModemAt = 33;
constexpr std::size_t kBbsDoorAt = 34;
// The last byte of the 36. A field added behind it needs a larger kSettingsBytes, and existing
// files would then be too short and decode to the defaults.
constexpr std::size_t kDialTypeAt = 35;

// Low byte first: 9600 is 0x2580 and is stored as 0x80, then 0x25. GetWord must mirror this order.
void PutWord(SettingsImage& image, std::size_t at, std::uint16_t value) {
  image[at] = static_cast<std::uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

SettingsImage EncodeSettings(const Settings& settings) {
  SettingsImage image{};
  image[kWarModeAt] = settings.WarMode;
  image[kKeyDampAt] = settings.KeyDamp;
  image[kFrameRateAt] = settings.FrameRate;
  image[kEnemiesAt] = settings.Enemies;
  image[kCodenameAt] = settings.Codename.length;
  std::transform(settings.Codename.chars.begin(), settings.Codename.chars.end(),
                 image.begin() + kCodenameAt + 1,
                 [](char ch) { return static_cast<std::uint8_t>(ch); });
  PutWord(image, kPortAt, settings.Port);
  PutWord(image, kBaudAt, settings.Baud);
  image[kHayesModemAt] = settings.HayesModem;
  image[kBbsDoorAt] = settings.BbsDoor;
  image[kDialTypeAt] = static_cast<std::uint8_t>(settings.DialType);
  return image;
}

Settings DecodeSettings(std::span<const std::uint8_t> bytes) {
  Settings settings;
  // This check must come before any indexing, since the offsets below reach up to byte 35.
  if (bytes.size() < kSettingsBytes) return settings;
  const Settings defaults;
  settings.WarMode = bytes[kWarModeAt] <= kWarDuel ? bytes[kWarModeAt] : defaults.WarMode;
  // Key Damp is added into the engine's mode byte and the duel's end byte:
  // anything but 0 or 1 would spill into their neighbours.
  settings.KeyDamp = bytes[kKeyDampAt] <= 1 ? bytes[kKeyDampAt] : defaults.KeyDamp;
  settings.FrameRate = bytes[kFrameRateAt] <= kFrame9Hz ? bytes[kFrameRateAt] : defaults.FrameRate;
  const std::uint8_t enemies = bytes[kEnemiesAt];
  settings.Enemies = enemies >= 1 && enemies <= kMaxEnemies ? enemies : 1;
  // A stored length of 200 becomes 24, so the length cannot exceed the characters copied next. All
  // 24 are copied whatever the length says.
  settings.Codename.length = std::min<std::uint8_t>(bytes[kCodenameAt], kCodenameLength);
  std::transform(bytes.begin() + kCodenameAt + 1, bytes.begin() + kCodenameAt + 1 + kCodenameLength,
                 settings.Codename.chars.begin(),
                 [](std::uint8_t b) { return static_cast<char>(b); });
  settings.Port = GetWord(bytes, kPortAt);
  settings.Baud = GetWord(bytes, kBaudAt);
  settings.HayesModem = bytes[kHayesModemAt];
  settings.BbsDoor = bytes[kBbsDoorAt];
  settings.DialType = static_cast<char>(bytes[kDialTypeAt]);
  return settings;
}

void LoadSettings(Pc& pc, const std::string& setFileName, Settings& settings) {
  std::vector<std::uint8_t> bytes;
  // Clearing drops whatever a failed read may have left, and an empty buffer is under 36 bytes, so
  // DecodeSettings returns the defaults.
  if (!pc.ReadFile(setFileName, bytes)) bytes.clear();
  settings = DecodeSettings(bytes);
}

void SaveSettings(Pc& pc, const std::string& setFileName, const Settings& settings) {
  const SettingsImage image = EncodeSettings(settings);
  if (!pc.WriteFile(setFileName, image)) DiskError(pc);
}

}  // namespace kestrane
