#pragma once
// A cable whose far end the test plays: what the game sent, with the PC time
// of each byte; bytes to receive; the carrier; and changes that happen at a
// PC time of their own while the game runs.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/line.h"
#include "platform/pc.h"

namespace kestrane {

class FakeLine final : public Line {
 public:
  explicit FakeLine(Pc& pc) : pc_(pc) {}
  void Poll() override {
    while (!events_.empty() && events_.front().first <= pc_.Now()) {
      auto change = std::move(events_.front().second);
      events_.pop_front();
      change(*this);
    }
  }
  bool CanSend() override { return !full; }
  void Send(std::uint8_t byte) override {
    sent.push_back(static_cast<char>(byte));
    sentAt.push_back(pc_.Now());
  }
  std::optional<std::uint8_t> Receive() override {
    if (incoming.empty()) return std::nullopt;
    const std::uint8_t byte = incoming.front();
    incoming.pop_front();
    return byte;
  }
  bool Carrier() override { return carrier; }
  void Configure(std::uint16_t d, std::uint8_t l) override {
    divisor = d;
    lcr = l;
  }

  // `change` happens once the PC's clock reaches `at`; changes are kept in
  // the order given.
  void At(Micros at, std::function<void(FakeLine&)> change) {
    events_.emplace_back(at, std::move(change));
  }
  void Arrive(const std::string& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }

  std::deque<std::uint8_t> incoming;
  std::string sent;
  std::vector<Micros> sentAt;
  bool carrier = false;
  bool full = false;  // takes no byte to send
  std::uint16_t divisor = 0;
  std::uint8_t lcr = 0;

 private:
  Pc& pc_;
  std::deque<std::pair<Micros, std::function<void(FakeLine&)>>> events_;
};

}  // namespace kestrane
