/*
 * Turns key presses, releases and repeats into scan-code bytes that the PC reads one at a time.
 * Bytes wait in buffer_ until Latch moves the oldest into data_, where it stays through one
 * interrupt and any number of reads until WriteControl acknowledges it. Repeats come only from
 * calls to Update.
 */
#include "platform/keyboard.h"

#include <utility>

namespace kestrane {

namespace {
// Extended keys take the upper half: kExtended | 0x48 gives 328, plain 0x48 gives 72.
std::size_t HeldIndex(KeyCode key) {
  return (key & 0xFF) + ((key & kExtended) == kExtended ? 256 : 0);
}
}  // namespace

void Keyboard::Press(KeyCode key, Micros now, LayoutText text) {
  held_[HeldIndex(key)] = true;
  Send(key, false, text);
  repeatKey_ = key;
  repeatText_ = text;
  nextRepeat_ = now + kRepeatDelay;
}

void Keyboard::Release(KeyCode key, Micros now) {
  (void)now;
  // A key already let go by ReleaseAll sends no second break code.
  if (!held_[HeldIndex(key)]) return;
  held_[HeldIndex(key)] = false;
  Send(key, true, {});
  // Letting go of an older key leaves the newest one repeating.
  if (key == repeatKey_) nextRepeat_ = -1;
}

void Keyboard::ReleaseAll(Micros now) {
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!held_[i]) continue;
    const auto key = static_cast<KeyCode>((i & 0xFF) | (i >= 256 ? kExtended : 0));
    Release(key, now);
  }
}

bool Keyboard::IsHeld(KeyCode key) const { return held_[HeldIndex(key)]; }

bool Keyboard::AddText(std::uint8_t ch) {
  if (!buffer_.empty()) {
    buffer_.back().after += static_cast<char>(ch);
  } else if (latched_) {
    data_.after += static_cast<char>(ch);
  } else {
    return false;
  }
  return true;
}

void Keyboard::Update(Micros now) {
  // A late call sends one repeat for each period missed.
  while (nextRepeat_ >= 0 && nextRepeat_ <= now) {
    Send(repeatKey_, false, repeatText_);
    nextRepeat_ += kRepeatPeriod;
  }
}

Micros Keyboard::NextEvent() const { return nextRepeat_; }

void Keyboard::Send(KeyCode key, bool breakCode, LayoutText text) {
  if ((key & kExtended) == kExtended) Queue(0xE0, {});
  // Enter, 0x1C, goes out as 0x1C when pressed and 0x9C when released.
  Queue(static_cast<std::uint8_t>((key & 0x7F) | (breakCode ? 0x80 : 0)), text);
}

void Keyboard::Queue(std::uint8_t byte, LayoutText text) {
  if (buffer_.size() >= kBufferSize) {
    // Overrun: the key is lost, what was composed after the last code is not.
    buffer_.back().byte = 0xFF;
    buffer_.back().text = {};
    return;
  }
  buffer_.push_back({byte, text, {}});
  Latch();
}

void Keyboard::Latch() {
  if (latched_ || buffer_.empty()) return;
  data_ = std::move(buffer_.front());
  buffer_.pop_front();
  latched_ = true;
  irqRaised_ = false;
}

bool Keyboard::IrqPending() {
  Latch();
  if (latched_ && !irqRaised_) {
    irqRaised_ = true;
    return true;
  }
  return false;
}

std::uint8_t Keyboard::ReadData() { return data_.byte; }

void Keyboard::WriteControl(std::uint8_t value) {
  // Only bit 7 going from 0 to 1 acknowledges; keeping it set frees nothing more.
  const bool ack = (value & 0x80) != 0 && (control_ & 0x80) == 0;
  control_ = value;
  if (ack) {
    latched_ = false;
    Latch();
  }
}

}  // namespace kestrane
