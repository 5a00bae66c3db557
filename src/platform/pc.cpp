#include "platform/pc.h"

#include <algorithm>
#include <csignal>
#include <iostream>

#include "platform/bios_keys.h"
#include "platform/headless.h"
#include "platform/recorder.h"
#include "platform/script.h"

namespace kestrane {

namespace {
// Counted by the SIGTERM/SIGHUP/SIGINT handler that main installs.
volatile std::sig_atomic_t g_quitSignal = 0;
// DOS's time of day is the BIOS count in hundredths of a second.
constexpr std::uint64_t kCentisPerDay = 8'640'000;

// A host held up this long past a wait's end (a machine suspended, a stopped
// process) moves PC time on at once; a shorter delay the program catches up
// at its next waits.
constexpr Micros kLongLate = 100'000;
}  // namespace

void NoteQuitSignal() { g_quitSignal = g_quitSignal + 1; }
int QuitSignals() { return g_quitSignal; }

bool Pc::QuitSignalWaiting() const { return g_quitSignal && !quitRequested_; }

// The BIOS's own interrupt handlers.
struct PcBios {
  // int 8: count the tick, call the user tick interrupt 0x1C, end of interrupt.
  static void Timer(Pc& pc, void*) {
    if (++pc.biosTicks_ >= Pc::kTicksPerDay) {
      pc.biosTicks_ = 0;
      pc.midnight_ = 1;
    }
    pc.Int(0x1C);
    pc.Out(Pc::kPicCommand, 0x20);
  }

  // int 9: read the scan code, keep the shift states, put keys in the buffer.
  static void Keyboard(Pc& pc, void*) {
    const std::uint8_t code = pc.In(Pc::kKeyboardData);
    const std::uint8_t control = pc.In(Pc::kSystemControl);
    // The layout's text rides beside the byte: taken before the acknowledge
    // lets the next byte into the port.
    const LayoutText text = pc.keyboard_.LatchedText();
    const std::string after(pc.keyboard_.LatchedAfter());
    pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(control | 0x80));
    pc.Out(Pc::kSystemControl, control);
    Translate(pc, code, text);
    for (const char ch : after) pc.PutKey(static_cast<std::uint8_t>(ch));
    pc.Out(Pc::kPicCommand, 0x20);
  }

  static void Translate(Pc& pc, std::uint8_t code, LayoutText text) {
    if (code == 0xE0) {
      pc.extendedPrefix_ = true;
      return;
    }
    const bool grey = pc.extendedPrefix_;
    pc.extendedPrefix_ = false;
    if (code == 0xFF) return;  // overrun
    const bool release = (code & 0x80) != 0;
    const std::uint8_t scan = code & 0x7F;
    std::uint8_t& flags = pc.shiftFlags_;
    auto hold = [&](std::uint8_t bit) {
      flags = release ? static_cast<std::uint8_t>(flags & ~bit)
                      : static_cast<std::uint8_t>(flags | bit);
    };
    switch (scan) {
      case 0x2A:
        if (!grey) hold(kLeftShiftFlag);
        return;  // E0 2A is a fake shift
      case 0x36:
        if (!grey) hold(kRightShiftFlag);
        return;
      case 0x1D:
        hold(kCtrlFlag);
        return;
      case 0x38:
        hold(kAltFlag);
        return;
      case 0x3A:
        if (!release) flags ^= kCapsLockFlag;
        return;
      case 0x45:
        if (!release) flags ^= kNumLockFlag;
        return;
      case 0x46:
        if (!release) flags ^= kScrollLockFlag;
        return;
      default:
        break;
    }
    if (release || scan >= kBiosKeys.size()) return;
    if (scan == 0x52 && !(flags & (kCtrlFlag | kAltFlag))) flags ^= kInsertFlag;

    const bool shift = (flags & (kLeftShiftFlag | kRightShiftFlag)) != 0;
    const BiosKey& key = kBiosKeys[scan];
    std::uint16_t word = 0;
    if (grey) {
      word = GreyKey(scan, flags);
    } else if (text.kind != LayoutText::Kind::kTable && TypesCharacter(scan)) {
      // The layout's character (none for a dead key) with the key's own scan code.
      if (text.kind == LayoutText::Kind::kChar)
        word = static_cast<std::uint16_t>((scan << 8) | text.ch);
    } else if (flags & kAltFlag) {
      word = key.alt;
    } else if (flags & kCtrlFlag) {
      word = key.ctrl;
    } else if (scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) {
      const bool digits = ((flags & kNumLockFlag) != 0) != shift;
      word = digits ? key.shift : key.plain;
    } else {
      word = shift ? key.shift : key.plain;
      const auto ch = static_cast<std::uint8_t>(word & 0xFF);
      const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
      if (letter && (flags & kCapsLockFlag)) word = static_cast<std::uint16_t>(word ^ 0x20);
    }
    if (word != 0) pc.PutKey(word);
  }

  static std::uint16_t GreyKey(std::uint8_t scan, std::uint8_t flags) {
    if (scan == 0x1C) {  // keypad Enter
      if (flags & kAltFlag) return 0xA600;
      return (flags & kCtrlFlag) ? 0x1C0A : 0x1C0D;
    }
    if (scan == 0x35) {  // keypad slash
      if (flags & kAltFlag) return 0xA400;
      return (flags & kCtrlFlag) ? 0x9500 : 0x352F;
    }
    if (scan < 0x47 || scan > 0x53 || scan == 0x4A || scan == 0x4C || scan == 0x4E) return 0;
    if (flags & kAltFlag) return static_cast<std::uint16_t>(kBiosGreyAlt[scan] << 8);
    if (flags & kCtrlFlag) return kBiosKeys[scan].ctrl;
    return static_cast<std::uint16_t>(scan << 8);
  }

  static void Nothing(Pc&, void*) {}
};

Pc::Pc(Clock::Kind clock, int startSecond)
    : clock_(clock), defaultHost_(std::make_unique<HeadlessHost>()), host_(defaultHost_.get()) {
  // The tick count at the start time, as DOS would have set it at boot
  // (rounded up, so the time of day reads the start time, not a moment before).
  biosTicks_ = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(startSecond % 86400) * kTicksPerDay + 86399) / 86400);
  vectors_[0x08] = {&PcBios::Timer, nullptr};
  vectors_[0x09] = {&PcBios::Keyboard, nullptr};
  vectors_[0x1C] = {&PcBios::Nothing, nullptr};
  for (auto& uart : uarts_) uart.SetClock(clock_);
  // The screen the program starts on: blank, the DOS prompt's cursor on row 2.
  video_.SetMode(Video::kTextMode);
  SetCursorPosition(0, 1);
  pitBase_ = clock_.Now();
}

Pc::~Pc() = default;

void Pc::SetScript(std::unique_ptr<Script> script) { script_ = std::move(script); }

Micros Pc::Now() const { return interruptTime_ >= 0 ? interruptTime_ : clock_.Now(); }

// ---------------------------------------------------------------- ports

std::uint8_t Pc::In(std::uint16_t port) {
  Poll();
  for (std::size_t i = 0; i < kComBase.size(); ++i) {
    if (port >= kComBase[i] && port < kComBase[i] + 8) return uarts_[i].Read(port - kComBase[i]);
  }
  switch (port) {
    case kPicMask:
      return picMask_;
    case kKeyboardData:
      return keyboard_.ReadData();
    case kSystemControl:
      return port61_;
    case kCgaStatus:
      retraceWatched_ = true;
      return video_.Status(Now());
    default:
      return 0xFF;
  }
}

void Pc::Out(std::uint16_t port, std::uint8_t value) {
  for (std::size_t i = 0; i < kComBase.size(); ++i) {
    if (port >= kComBase[i] && port < kComBase[i] + 8) {
      uarts_[i].Write(port - kComBase[i], value);
      return;
    }
  }
  switch (port) {
    case kPicCommand:
      if (value == 0x20) {  // non-specific EOI: the highest-priority line in service
        for (int irq = 0; irq < 8; ++irq) {
          if (isr_ & (1u << irq)) {
            isr_ = static_cast<std::uint8_t>(isr_ & ~(1u << irq));
            break;
          }
        }
      } else if ((value & 0xF8) == 0x60) {  // specific EOI
        isr_ = static_cast<std::uint8_t>(isr_ & ~(1u << (value & 7)));
      }
      break;
    case kPicMask:
      picMask_ = value;
      break;
    case kPitControl:
      // Only channel 0, low byte then high byte, is used by the program.
      if ((value & 0xC0) == 0) pitWaitHigh_ = false;
      break;
    case kPitChannel0:
      if (!pitWaitHigh_) {
        pitLatchLow_ = value;
        pitWaitHigh_ = true;
      } else {
        pitWaitHigh_ = false;
        const std::uint32_t divisor = static_cast<std::uint32_t>(pitLatchLow_ | (value << 8));
        SetPitDivisor(divisor == 0 ? 65536 : divisor);
      }
      break;
    case kSystemControl:
      keyboard_.WriteControl(value);
      port61_ = value;
      speaker_.Write(value, Now());
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- interrupts

void Pc::Sti() {
  interruptsEnabled_ = true;
  Deliver();
}

void Pc::Int(std::uint8_t number) { Call(vectors_[number]); }

void Pc::RaiseDeviceIrqs() {
  for (std::size_t i = 0; i < uarts_.size(); ++i) {
    if (uarts_[i].IrqLine()) RaiseIrq(i % 2 == 0 ? 4 : 3);
  }
  if (keyboard_.IrqPending()) RaiseIrq(1);
}

void Pc::Deliver() {
  while (interruptsEnabled_) {
    RaiseDeviceIrqs();
    const std::uint8_t ready = irr_ & static_cast<std::uint8_t>(~picMask_);
    int irq = -1;
    for (int i = 0; i < 8; ++i) {
      if (isr_ & (1u << i)) break;  // a line of higher or equal priority is in service
      if (ready & (1u << i)) {
        irq = i;
        break;
      }
    }
    if (irq < 0) return;
    irr_ = static_cast<std::uint8_t>(irr_ & ~(1u << irq));
    isr_ = static_cast<std::uint8_t>(isr_ | (1u << irq));
    const Micros savedTime = interruptTime_;
    if (irq == 0) interruptTime_ = TickTime(pitTicks_);
    interruptsEnabled_ = false;
    ++deliverDepth_;
    Int(static_cast<std::uint8_t>(0x08 + irq));
    --deliverDepth_;
    interruptsEnabled_ = true;  // IRET restores the flags of the interrupted code
    interruptTime_ = savedTime;
  }
}

Micros Pc::TickTime(std::uint64_t n) const {
  return pitBase_ + static_cast<Micros>(n * pitDivisor_ * 1000000ULL / kPitHz);
}

void Pc::SetPitDivisor(std::uint32_t divisor) {
  pitDivisor_ = divisor;
  pitBase_ = Now();
  pitTicks_ = 0;
}

// Raises the timer ticks that have fallen due, one at a time, each delivered
// with its own time.
void Pc::RunTimer() {
  const Micros now = clock_.Now();
  for (;;) {
    if (irr_ & 0x01) {
      Deliver();
      if (irr_ & 0x01) return;  // masked, in service or interrupts off
    }
    if (TickTime(pitTicks_ + 1) > now) return;
    ++pitTicks_;
    RaiseIrq(0);
  }
}

// ---------------------------------------------------------------- poll points

void Pc::Poll() {
  // What comes from outside (keys, a quit, the script's commands, a line's
  // bytes) comes in at the first poll point after each wait only, so that it
  // meets the program at a point of its run that PC time names, however long
  // the host took to compute up to there.
  const bool intake = polledTurn_ != turn_;
  polledTurn_ = turn_;
  const Micros now = clock_.Now();
  if (intake && (g_quitSignal || (doorLine_ && doorLine_->CallerLeft())) && !quitRequested_)
    RequestQuit();
  if (intake && !pumping_) {
    pumping_ = true;
    if (script_) {
      scriptActing_ = true;
      script_->Run(*this);
      scriptActing_ = false;
    }
    if (clock_.IsVirtual() || hostWoke_ || now - lastPump_ >= 2000) {
      lastPump_ = now;
      host_->Pump(*this);
    }
    pumping_ = false;
  }
  keyboard_.Update(now);
  for (auto& uart : uarts_) uart.Poll();
  RunTimer();
  Deliver();
}

// When the program's wait ends by itself (a script's next command may end it
// sooner).
Micros Pc::NextDue(Micros tick) const {
  const Micros now = clock_.Now();
  Micros due = std::max(tick, now + 1);
  // Only a program that polls the status port waits for the retrace; an idle
  // menu need not wake sixty times a second for it.
  if (retraceWatched_) due = std::min(due, Video::NextRetrace(now));
  if (const Micros k = keyboard_.NextEvent(); k >= 0) due = std::min(due, std::max(k, now + 1));
  for (const auto& uart : uarts_) {
    if (const Micros r = uart.NextReceive(); r >= 0) due = std::min(due, std::max(r, now + 1));
  }
  return due;
}

std::vector<int> Pc::WaitHandles() {
  std::vector<int> handles;
  for (auto& uart : uarts_) {
    if (const int h = uart.line().WaitHandle(); h >= 0) handles.push_back(h);
  }
  return handles;
}

// Lets time pass to `due`, or to the script's next command if that comes
// first: the real clock sleeps in the host, the virtual clock jumps. Live
// lines run on real time, so on the virtual clock their peers get a moment
// before time jumps; not while a UART paces what it receives: then the
// line's own pace decides, and a burst already waiting on the line comes in
// without a pause for the peer at every byte.
void Pc::WaitUntil(Micros due) {
  const Micros now = clock_.Now();
  Micros until = due;
  if (script_) {
    if (const Micros s = script_->NextEvent(); s >= 0)
      until = std::min(until, std::max(s, now + 1));
  }
  const std::vector<int> handles = WaitHandles();
  if (clock_.IsVirtual()) {
    const bool pacing = std::any_of(uarts_.begin(), uarts_.end(),
                                    [](const Uart& uart) { return uart.NextReceive() >= 0; });
    if (!handles.empty() && !pacing) WaitForHandles(1000, handles);
    clock_.AdvanceTo(until);
  } else {
    host_->Wait(*this, until, handles);
    // A wait that ran its course ended when it was due, however late the
    // host's sleep ended: the program falls behind the host's clock by what
    // it computed and catches up at the waits that follow.
    const Micros host = clock_.HostNow();
    const bool replaying = script_ && script_->IsRecording();
    if (host - until >= kLongLate && !replaying) {
      clock_.AdvanceTo(host);
      if (recorder_) recorder_->Late(until, host);
    } else {
      clock_.AdvanceTo(std::min(host, until));
    }
  }
  // A replay's host is held up where the recorded one was.
  if (script_ && clock_.Now() == until) clock_.AdvanceTo(until + script_->TakeLate(until));
  hostWoke_ = clock_.Now() < until;
  ++turn_;
  if (recorder_ && clock_.Now() < due) recorder_->Woke(clock_.Now());
}

void Pc::Idle() {
  Poll();
  IdleUntil(NextDue());
}

void Pc::SleepUntil(TimeOfDay until) {
  Poll();
  IdleUntil(NextDue(TickTime(pitTicks_ + TicksUntil(until))));
}

// Timer ticks from now until the time of day reads `until` (a day ahead at
// most), or the next one where a tick may matter all the same.
std::uint64_t Pc::TicksUntil(TimeOfDay until) const {
  const bool biosCounts =
      vectors_[0x08].routine == &PcBios::Timer && pitDivisor_ == 65536 && (irr_ & 0x01) == 0;
  const bool linesQuiet = std::all_of(uarts_.begin(), uarts_.end(),
                                      [](const Uart& uart) { return uart.line().Quiet(); });
  if (!biosCounts || !linesQuiet) return 1;
  const auto centis = static_cast<std::uint64_t>(
      ((until.hour * 60 + until.minute) * 60 + until.second) * 100 + until.hundredths);
  // The first count whose time of day (as GetTime reckons it) is `until`.
  const std::uint64_t target = (centis * kTicksPerDay + kCentisPerDay - 1) / kCentisPerDay;
  const std::uint64_t ahead = (target + kTicksPerDay - biosTicks_) % kTicksPerDay;
  return std::max<std::uint64_t>(ahead, 1);
}

// The rest of an idle turn: time passes to `due`.
void Pc::IdleUntil(Micros due) {
  WaitUntil(due);
  retraceWatched_ = false;
  Poll();
}

void Pc::Delay(unsigned ms) {
  const Micros until = clock_.Now() + static_cast<Micros>(ms) * 1000;
  Poll();
  while (clock_.Now() < until) {
    WaitUntil(std::min(NextDue(), until));
    Poll();
  }
}

// ---------------------------------------------------------------- BIOS

std::uint32_t Pc::BiosTicks() {
  Poll();
  return biosTicks_;
}

void Pc::SetVideoMode(std::uint8_t mode) {
  video_.SetMode(mode);
  video_.NoteWrites(Video::kMemorySize, Now());
  if (mode == Video::kTextMode) SetCursorShape(6, 7);
}

void Pc::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  video_.cursorStart = start;
  video_.cursorEnd = end;
}

void Pc::SetCursorPosition(int column, int row) {
  video_.cursorColumn = std::clamp(column, 0, Video::kTextColumns - 1);
  video_.cursorRow = std::clamp(row, 0, Video::kTextRows - 1);
}

void Pc::PutKey(std::uint16_t word) {
  const std::size_t next = (keyTail_ + 1) % keyBuffer_.size();
  if (next == keyHead_) return;  // buffer full: the BIOS beeps and drops the key
  keyBuffer_[keyTail_] = word;
  keyTail_ = next;
}

bool Pc::TakesInput() const {
  return !quitRequested_ && (scriptActing_ || !script_ || !script_->IsRecording());
}

void Pc::KeyDown(KeyCode key, LayoutText text) {
  if (!TakesInput()) return;
  if (recorder_) recorder_->Press(Now(), key, text);
  keyboard_.Press(key, Now(), text);
}

void Pc::KeyUp(KeyCode key) {
  if (!TakesInput()) return;
  if (recorder_ && keyboard_.IsHeld(key)) recorder_->Release(Now(), key);
  keyboard_.Release(key, Now());
}

void Pc::ReleaseHeldKeys() {
  for (int extended = 0; extended < 2; ++extended) {
    for (KeyCode code = 0; code < 0x100; ++code) {
      const auto key = static_cast<KeyCode>(code | (extended ? kExtended : 0));
      if (keyboard_.IsHeld(key)) KeyUp(key);
    }
  }
}

void Pc::TypeText(std::uint8_t ch) {
  if (ch == 0 || !TakesInput()) return;
  if (recorder_) recorder_->Compose(Now(), ch);
  if (keyboard_.AddText(ch)) return;
  if (vectors_[0x09].routine == &PcBios::Keyboard) PutKey(ch);
}

bool Pc::KeyAvailable() {
  Poll();
  return keyHead_ != keyTail_;
}

std::uint16_t Pc::ReadKey() {
  while (!KeyAvailable()) Idle();
  const std::uint16_t word = keyBuffer_[keyHead_];
  keyHead_ = (keyHead_ + 1) % keyBuffer_.size();
  return word;
}

// ---------------------------------------------------------------- video memory

void Pc::Poke(std::size_t offset, std::uint8_t value) {
  video_.memory()[offset % Video::kMemorySize] = value;
  video_.NoteWrites(1, Now());
}

void Pc::Write(std::size_t offset, std::span<const std::uint8_t> bytes) {
  auto& mem = video_.memory();
  // One block copy up to the end of video memory, the rest wraps to its start
  // (the battle copies its 8 KB view this way every frame).
  offset %= Video::kMemorySize;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t n = std::min(bytes.size() - done, Video::kMemorySize - offset);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n,
                mem.begin() + static_cast<std::ptrdiff_t>(offset));
    done += n;
    offset = 0;
  }
  video_.NoteWrites(bytes.size(), Now());
}

void Pc::Fill(std::size_t offset, std::uint8_t value, std::size_t count) {
  auto& mem = video_.memory();
  for (std::size_t i = 0; i < count; ++i) mem[(offset + i) % Video::kMemorySize] = value;
  video_.NoteWrites(count, Now());
}

void Pc::Read(std::size_t offset, std::span<std::uint8_t> bytes) const {
  const auto& mem = video_.memory();
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = mem[(offset + i) % Video::kMemorySize];
}

// ---------------------------------------------------------------- DOS

TimeOfDay Pc::GetTime() {
  Poll();
  // DOS derives the time of day from the BIOS tick count.
  const std::uint64_t centis =
      static_cast<std::uint64_t>(biosTicks_) * kCentisPerDay / kTicksPerDay;
  TimeOfDay t;
  t.hour = static_cast<int>(centis / 360000);
  t.minute = static_cast<int>(centis / 6000 % 60);
  t.second = static_cast<int>(centis / 100 % 60);
  t.hundredths = static_cast<int>(centis % 100);
  return t;
}

std::uint8_t Pc::SetDate(std::uint8_t al, std::uint16_t cx, std::uint16_t dx) {
  (void)al;
  // CX is the year, DH the month, DL the day; DOS rejects anything invalid
  // with AL = 255. The DESQview check ("DESQ") is such an invalid date.
  const int month = dx >> 8;
  const int day = dx & 0xFF;
  const bool valid = cx >= 1980 && cx <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
  return valid ? 0 : 255;
}

// ---------------------------------------------------------------- the machine around

void Pc::RequestQuit() {
  if (quitRequested_) return;
  if (recorder_) recorder_->At(Now(), "close");
  quitRequested_ = true;
  // ESC alone, held from now on: a key still held would change what it gives
  // (Alt+ESC is no ESC to the BIOS), and a key pressed later would take over
  // the typematic repeat that brings every screen on the way out its ESC.
  keyboard_.ReleaseAll(Now());
  keyboard_.Press(0x01, Now());
}

bool Pc::EndsWithoutExit() const {
  return host_->EndsWithoutExit() || (script_ && script_->RecordedOnPage());
}

void Pc::SetUnsavedWork(bool unsaved) { host_->UnsavedWork(unsaved); }

void Pc::Report(std::string_view line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

void Pc::WaitForCaller(int index) {
  Line& line = uarts_[static_cast<std::size_t>(index)].line();
  line.ServeOneCaller();
  doorLine_ = &line;
  const std::string place = line.AwaitedCallerOn();
  if (place.empty()) return;
  Report("kestrane: COM" + std::to_string(index + 1) + " waits for a caller on " + place);
  // A signal that comes just before a wait is seen when it ends.
  constexpr Micros kVirtualLook = 100'000;
  Poll();
  while (!quitRequested_ && !line.Carrier()) {
    if (clock_.IsVirtual() && !(script_ && script_->FeedsPort(index))) {
      WaitForHandles(kVirtualLook, WaitHandles());
      ++turn_;
    } else {
      WaitUntil(NextDue());
    }
    Poll();
  }
}

void Pc::HoldMessage() {
  if (!host_->ShowsScreen() || clock_.IsVirtual()) return;
  while (KeyAvailable()) ReadKey();  // typed before the message came
  const Micros until = clock_.Now() + kMessageHold;
  while (!quitRequested_ && !KeyAvailable() && clock_.Now() < until) {
    WaitUntil(std::min(NextDue(), until));
    Poll();
  }
}

int Pc::Exit(int code) {
  if (script_) script_->RunAtExit(*this);
  return code;
}

}  // namespace kestrane
