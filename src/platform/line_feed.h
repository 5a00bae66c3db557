#pragma once
// What a line brought to its UART, in order: bytes, and changes of the
// carrier between them. The carrier a program sees is the one in force after
// the bytes taken so far, so a carrier that rose behind a modem's CONNECT
// line still rises as the last byte of that line is taken.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace kestrane {

class LineFeed {
 public:
  void PushBytes(std::span<const std::uint8_t> bytes) {
    items_.insert(items_.end(), bytes.begin(), bytes.end());
  }
  void PushCarrier(bool on) { items_.push_back(on ? kCarrierOn : kCarrierOff); }

  std::optional<std::uint8_t> Take() {
    Settle();
    if (items_.empty()) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(items_.front());
    items_.pop_front();
    Settle();
    return byte;
  }
  bool Carrier() {
    Settle();
    return carrier_;
  }
  // Bytes and changes still to be taken.
  std::size_t size() const { return items_.size(); }

 private:
  static constexpr std::uint16_t kCarrierOff = 0x100;
  static constexpr std::uint16_t kCarrierOn = 0x101;

  // The changes at the head take effect: no byte is before them.
  void Settle() {
    while (!items_.empty() && items_.front() >= kCarrierOff) {
      carrier_ = items_.front() == kCarrierOn;
      items_.pop_front();
    }
  }

  std::deque<std::uint16_t> items_;
  bool carrier_ = false;
};

}  // namespace kestrane
