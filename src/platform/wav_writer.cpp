#include "platform/wav_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/regular_file.h"

namespace kestrane {

namespace {
constexpr Micros kChunk = 1000000;  // render at most a second at a time
constexpr std::size_t kFlushSamples = 32768;
constexpr std::uint64_t kMaxData = std::numeric_limits<std::uint32_t>::max() - 36u;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
}  // namespace

WavWriter::WavWriter(const std::string& path, int rate) : pcm_(rate) {
  // A new or regular file only: a FIFO would hold the start-up until
  // something reads it, and a device is not a recording.
  if (!IsMissingName(path) && !IsRegularName(path)) return;
  Fd fd = OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd.valid()) return;
  file_ = ::fdopen(fd.get(), "wb");
  if (!file_) return;
  fd.Release();
  ok_ = true;
  WriteHeader(0);  // sizes are patched by Finish
}

WavWriter::~WavWriter() {
  if (file_) Finish(std::max(lastLevel_, rendered_));
}

void WavWriter::WriteHeader(std::uint32_t dataBytes) {
  const auto rate = static_cast<std::uint32_t>(pcm_.rate());
  std::array<std::uint8_t, 44> h{};
  auto tag = [&h](std::size_t at, const char* four) {
    std::copy(four, four + 4, h.begin() + static_cast<std::ptrdiff_t>(at));
  };
  tag(0, "RIFF");
  Put32(&h[4], 36 + dataBytes);
  tag(8, "WAVE");
  tag(12, "fmt ");
  Put32(&h[16], 16);  // format chunk size
  Put16(&h[20], 1);   // PCM
  Put16(&h[22], 1);   // mono
  Put32(&h[24], rate);
  Put32(&h[28], rate * 2);  // bytes per second
  Put16(&h[32], 2);         // bytes per frame
  Put16(&h[34], 16);        // bits per sample
  tag(36, "data");
  Put32(&h[40], dataBytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file_) != h.size())
    ok_ = false;
}

void WavWriter::SpeakerLevel(Micros at, bool level) {
  if (!file_) return;
  pcm_.SpeakerLevel(at, level);
  lastLevel_ = std::max(lastLevel_, at);
  RenderTo(at);
}

void WavWriter::RenderTo(Micros t) {
  while (rendered_ < t) {
    rendered_ = std::min(t, rendered_ + kChunk);
    pcm_.Render(rendered_, buffer_);
    if (buffer_.size() >= kFlushSamples) Flush();
  }
}

void WavWriter::Flush() {
  if (buffer_.empty()) return;  // fwrite must not be handed a null buffer
  std::vector<std::uint8_t> bytes(buffer_.size() * 2);
  for (std::size_t i = 0; i < buffer_.size(); ++i)
    Put16(&bytes[2 * i], static_cast<std::uint16_t>(buffer_[i]));
  buffer_.clear();
  const std::uint64_t room = kMaxData - std::min(dataBytes_, kMaxData);
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), room));
  if (std::fwrite(bytes.data(), 1, count, file_) != count) ok_ = false;
  dataBytes_ += count;
}

void WavWriter::Finish(Micros now) {
  if (!file_) return;
  RenderTo(now);
  Flush();
  WriteHeader(static_cast<std::uint32_t>(dataBytes_));
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
}

}  // namespace kestrane
