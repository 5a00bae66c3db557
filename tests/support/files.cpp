/*
 * Writes and reads the settings and score files' bytes at fixed offsets, with numbers low byte
 * first whatever the host's order.
 */
#include "support/files.h"

namespace kestrane::test {

std::string SettingsFile::Bytes() const {
  std::string bytes(36, '\0');
  bytes[0] = static_cast<char>(warMode);
  bytes[1] = static_cast<char>(keyDamp);
  bytes[2] = static_cast<char>(frameRate);
  bytes[3] = static_cast<char>(enemies);
  bytes[4] = static_cast<char>(codename.size());
  // Replaces as many bytes as it writes, so the length stays 36. A name of 24 characters fills
  // offsets 5 to 28, just short of the port at 29.
  bytes.replace(5, codename.size(), codename);
  bytes[29] = static_cast<char>(port);
  // A baud of 2400, 0x0960, is stored as 60 09.
  bytes[31] = static_cast<char>(baud & 0xFF);
  bytes[32] = static_cast<char>(baud >> 8);
  bytes[33] = static_cast<char>(hayesModem);
  bytes[34] = static_cast<char>(bbsDoor);
  bytes[35] = dialType;
  return bytes;
}

std::string DefaultSettingsFile() { return SettingsFile{}.Bytes(); }

void Put32(std::string& bytes, std::size_t offset, std::int32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
  }
}

std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    // Goes from the high byte down; the unsigned cast keeps a byte such as 0xFE from spreading its
    // sign.
    v = (v << 8) | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return static_cast<std::int32_t>(v);
}

void PutName(std::string& bytes, int row, std::uint8_t length, const std::string& chars) {
  bytes[NameAt(row)] = static_cast<char>(length);
  bytes.replace(NameAt(row) + 1, chars.size(), chars);
}

ScoreRow ReadScoreRow(const std::string& file, int row) {
  const std::size_t name = NameAt(row);
  return {Int32At(file, KillsAt(row)), Int32At(file, DeathsAt(row)),
          file.substr(name + 1, static_cast<std::uint8_t>(file[name]))};
}

}  // namespace kestrane::test
