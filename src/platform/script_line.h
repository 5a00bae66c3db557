#pragma once
// A serial port fed by a script, as a recording's replay feeds it: what the
// recorded line brought arrives as the script says, nothing is opened, and
// what the program sends goes nowhere.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "platform/line.h"
#include "platform/line_feed.h"

namespace kestrane {

class ScriptLine final : public Line {
 public:
  // `awaitsCaller`: the recorded line waited for a door's caller.
  explicit ScriptLine(bool awaitsCaller) : awaitsCaller_(awaitsCaller) {}

  void Arrive(std::span<const std::uint8_t> bytes) { feed_.PushBytes(bytes); }
  // The recorded line answered the program's `sends`th send from now (from
  // the last answer) with `bytes` at once.
  void Answer(int sends, std::span<const std::uint8_t> bytes) {
    answers_.push_back({sends, {bytes.begin(), bytes.end()}});
  }
  void SetCarrier(bool on) { feed_.PushCarrier(on); }
  // The recorded line took no more bytes for a while (its peer stopped
  // reading), or took them again.
  void SetFull(bool full) { full_ = full; }

  void Poll() override {}
  bool CanSend() override { return !full_; }
  void Send(std::uint8_t) override {
    if (answers_.empty() || --answers_.front().sends > 0) return;
    feed_.PushBytes(answers_.front().bytes);
    answers_.pop_front();
  }
  std::optional<std::uint8_t> Receive() override { return feed_.Take(); }
  bool Carrier() override { return feed_.Carrier(); }
  std::string AwaitedCallerOn() const override {
    return awaitsCaller_ ? "the recording" : std::string();
  }

 private:
  struct Pending {
    int sends;
    std::vector<std::uint8_t> bytes;
  };
  LineFeed feed_;
  std::deque<Pending> answers_;
  bool awaitsCaller_;
  bool full_ = false;
};

}  // namespace kestrane
