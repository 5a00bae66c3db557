#pragma once
// A serial port fed by a script, as a recording's replay feeds it: what the
// recorded line brought arrives as the script says, nothing is opened, and
// what the program sends goes nowhere.
#include <cstdint>
#include <span>
#include <string>

#include "platform/line.h"
#include "platform/line_feed.h"

namespace kestrane {

class ScriptLine final : public Line {
 public:
  // `awaitsCaller`: the recorded line waited for a door's caller.
  explicit ScriptLine(bool awaitsCaller) : awaitsCaller_(awaitsCaller) {}

  void Arrive(std::span<const std::uint8_t> bytes) { feed_.PushBytes(bytes); }
  void SetCarrier(bool on) { feed_.PushCarrier(on); }

  void Poll() override {}
  bool CanSend() override { return true; }
  void Send(std::uint8_t) override {}
  std::optional<std::uint8_t> Receive() override { return feed_.Take(); }
  bool Carrier() override { return feed_.Carrier(); }
  std::string AwaitedCallerOn() const override {
    return awaitsCaller_ ? "the recording" : std::string();
  }

 private:
  LineFeed feed_;
  bool awaitsCaller_;
};

}  // namespace kestrane
