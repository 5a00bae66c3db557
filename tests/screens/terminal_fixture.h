#pragma once
// The terminal's screens on a PC with the shell's port open on a fake cable
// whose far end the test plays.
#include <memory>
#include <string>

#include "link/com.h"
#include "support/fake_line.h"
#include "support/shell_fixture.h"

namespace kestrane {

class TerminalTest : public ScreenTest {
 protected:
  void SetUp() override {
    auto line = std::make_unique<FakeLine>(pc);
    line_ = line.get();
    pc.com(0).Attach(std::move(line));
    ComOpen(pc, s.Com, 1, kRxXoffLevel, kRxXonLevel);
    FillPattern();
    SaveScreen(pc, before_);
  }
  void TearDown() override {
    ComClose(pc, s.Com);
    ScreenTest::TearDown();
  }

  // PC time `ms` milliseconds from now.
  Micros In(int ms) const { return pc.Now() + static_cast<Micros>(ms) * 1000; }
  // A change of the far end at a time to come.
  void At(int ms, std::function<void(FakeLine&)> change) { line_->At(In(ms), std::move(change)); }
  // What has gone out on the line, given time to leave the UART.
  std::string Sent() {
    pc.Delay(50);
    return line_->sent;
  }
  // PC time between the first bytes `first` and `second` of what was sent.
  Micros Gap(const std::string& first, const std::string& second) const {
    const std::size_t a = line_->sent.find(first);
    const std::size_t b = line_->sent.find(second, a + 1);
    EXPECT_NE(a, std::string::npos) << first;
    EXPECT_NE(b, std::string::npos) << second;
    if (a == std::string::npos || b == std::string::npos) return 0;
    return line_->sentAt[b] - line_->sentAt[a];
  }
  bool ScreenRestored() const {
    TextScreen now;
    SaveScreen(pc, now);
    return now == before_;
  }

  FakeLine* line_ = nullptr;
  TextScreen before_{};
};

constexpr std::uint8_t kYellowOnBlue = Attr(Colour::kYellow, Colour::kBlue);

}  // namespace kestrane
