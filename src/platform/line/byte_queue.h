#pragma once
// A fixed-size queue of bytes between a line's descriptor and its UART.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrane {

template <std::size_t Capacity>
class ByteQueue {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t room() const { return Capacity - count_; }
  void clear() { head_ = count_ = 0; }

  // False (and nothing stored) when full.
  bool Push(std::uint8_t byte) {
    if (count_ == Capacity) return false;
    bytes_[(head_ + count_) % Capacity] = byte;
    ++count_;
    return true;
  }
  std::uint8_t Pop() {
    const std::uint8_t byte = bytes_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    return byte;
  }
  // The longest run of queued bytes that lies in one piece in memory.
  const std::uint8_t* Front(std::size_t& length) const {
    length = count_ < Capacity - head_ ? count_ : Capacity - head_;
    return bytes_.data() + head_;
  }
  void Drop(std::size_t n) {
    head_ = (head_ + n) % Capacity;
    count_ -= n;
  }

 private:
  std::array<std::uint8_t, Capacity> bytes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace kestrane
