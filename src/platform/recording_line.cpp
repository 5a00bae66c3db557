#include "platform/recording_line.h"

#include <vector>

#include "platform/pc.h"
#include "platform/recorder.h"

namespace kestrane {

namespace {

class RecordingLine final : public Line {
 public:
  RecordingLine(std::unique_ptr<Line> line, int port, const Pc& pc, Recorder& recorder)
      : line_(std::move(line)), port_(port), pc_(pc), recorder_(recorder) {}

  // Between two waits the line is left alone: what arrives meanwhile waits
  // in the host's buffers and wakes the next wait.
  void Poll() override {
    if (pc_.Turn() == turn_) return;
    turn_ = pc_.Turn();
    line_->Poll();
    Intake();
  }
  // Whether the line takes another byte is seen at the intake too: a peer
  // that stops reading fills the line at a moment of the host's, not the
  // program's.
  bool CanSend() override { return canSend_; }
  // What the line answers at once (an emulated modem's echo and replies)
  // reaches the program at once, as it does unrecorded; the replay brings it
  // after the same send.
  void Send(std::uint8_t byte) override {
    line_->Send(byte);
    ++sends_;
    Take(true);
  }
  std::optional<std::uint8_t> Receive() override { return feed_.Take(); }
  bool Carrier() override { return feed_.Carrier(); }
  void Configure(std::uint16_t divisor, std::uint8_t lcr) override {
    line_->Configure(divisor, lcr);
  }
  void ModemControl(std::uint8_t mcr) override { line_->ModemControl(mcr); }
  void SetClock(const Clock& clock) override { line_->SetClock(clock); }
  int WaitHandle() const override { return line_->WaitHandle(); }
  std::string AwaitedCallerOn() const override {
    std::string place = line_->AwaitedCallerOn();
    if (!place.empty()) recorder_.Note("com" + std::to_string(port_ + 1) + " awaits-caller");
    return place;
  }
  void ServeOneCaller() override { line_->ServeOneCaller(); }
  bool CallerLeft() const override { return line_->CallerLeft(); }

 private:
  // Well ahead of what a UART takes between two waits, and small enough that
  // a peer sending without pause is still held back by the line below.
  static constexpr std::size_t kAhead = 256;

  void Intake() {
    sends_ = 0;
    const Micros now = pc_.clock().Now();
    if (line_->CanSend() != canSend_) {
      canSend_ = !canSend_;
      recorder_.At(now, "com" + std::to_string(port_ + 1) + (canSend_ ? " clear" : " full"));
    }
    Take(false);
  }

  // Takes what the line has brought, in order, noting each change of the
  // carrier where it came between the bytes. An answer stops short of a
  // change of the carrier, which waits for the next intake.
  void Take(bool answer) {
    const Micros now = pc_.clock().Now();
    std::vector<std::uint8_t> bytes;
    const auto pass = [&] {
      if (bytes.empty()) return;
      if (answer) {
        recorder_.Answer(now, port_, sends_, bytes);
        sends_ = 0;
      } else {
        recorder_.Receive(now, port_, bytes);
      }
      feed_.PushBytes(bytes);
      bytes.clear();
    };
    const auto watch = [&] {
      if (answer || line_->Carrier() == carrier_) return;
      pass();
      carrier_ = !carrier_;
      recorder_.Carrier(now, port_, carrier_);
      feed_.PushCarrier(carrier_);
    };
    watch();
    while (feed_.size() + bytes.size() < kAhead && !(answer && line_->Carrier() != carrier_)) {
      const auto byte = line_->Receive();
      if (!byte) break;
      bytes.push_back(*byte);
      watch();
    }
    pass();
  }

  std::unique_ptr<Line> line_;
  int port_;
  const Pc& pc_;
  Recorder& recorder_;
  LineFeed feed_;
  bool carrier_ = false;
  bool canSend_ = true;
  int sends_ = 0;  // the program's sends since the intake or the last answer
  std::uint64_t turn_ = ~std::uint64_t{0};
};

}  // namespace

std::unique_ptr<Line> MakeRecordingLine(std::unique_ptr<Line> line, int port, const Pc& pc,
                                        Recorder& recorder) {
  return std::make_unique<RecordingLine>(std::move(line), port, pc, recorder);
}

}  // namespace kestrane
