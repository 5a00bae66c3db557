// The emulated PC's devices, as the game relies on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/key_names.h"
#include "platform/line.h"
#include "platform/pc.h"
#include "platform/recorder.h"
#include "platform/recording_line.h"
#include "platform/script.h"
#include "support/fake_line.h"
#include "support/scratch.h"

namespace kestrane {
namespace {

constexpr int kNoon = 12 * 3600;

Micros Seconds(double s) { return static_cast<Micros>(s * 1e6); }

// Lets virtual time run to `t`, idling as a waiting program would.
void RunUntil(Pc& pc, Micros t) {
  while (pc.clock().Now() < t) pc.Idle();
}

TEST(Clock, VirtualTimeMovesOnlyWhenIdling) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  const Micros start = pc.clock().Now();
  for (int i = 0; i < 100; ++i) pc.In(Pc::kCgaStatus);
  EXPECT_EQ(pc.clock().Now(), start);
  pc.Idle();
  EXPECT_GT(pc.clock().Now(), start);
}

TEST(BiosTicks, CountAt18Point2HzFromTheStartTime) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  const std::uint32_t first = pc.BiosTicks();
  EXPECT_EQ(first, static_cast<std::uint32_t>((0x1800B0ULL * kNoon + 86399) / 86400));
  EXPECT_EQ(pc.GetTime().hour, 12);  // not 11:59:59.99
  RunUntil(pc, Seconds(10));
  // 18.2065 ticks a second.
  EXPECT_NEAR(static_cast<double>(pc.BiosTicks() - first), 182.065, 1.0);
  const TimeOfDay t = pc.GetTime();
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
  EXPECT_NEAR(t.second, 10, 1);  // DOS truncates ticks to hundredths
}

TEST(BiosTicks, WrapAtMidnight) {
  Pc pc(Clock::Kind::Virtual, 86399);
  RunUntil(pc, Seconds(2));
  EXPECT_LT(pc.BiosTicks(), 40u);
  EXPECT_EQ(pc.GetTime().hour, 0);
}

struct TickCounter {
  int ticks = 0;
  Vector previous;
  static void Handler(Pc& pc, void* self) {
    auto* counter = static_cast<TickCounter*>(self);
    ++counter->ticks;
    pc.Out(Pc::kPicCommand, 0x20);
  }
};

TEST(Timer, DivisorSetsTheInterruptRateAndTheVectorComesBack) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  TickCounter counter;
  pc.Cli();
  counter.previous = pc.GetVector(0x08);
  pc.SetVector(0x08, {&TickCounter::Handler, &counter});
  pc.Out(Pc::kPitControl, 0x36);
  pc.Out(Pc::kPitChannel0, 0x80);
  pc.Out(Pc::kPitChannel0, 0x00);
  pc.Sti();
  const std::uint32_t biosBefore = pc.BiosTicks();
  RunUntil(pc, pc.clock().Now() + Seconds(1));
  // 1193182 / 128 = 9321.7 a second; the BIOS count stands still meanwhile.
  EXPECT_NEAR(counter.ticks, 9322, 2);
  EXPECT_EQ(pc.BiosTicks(), biosBefore);

  pc.Cli();
  pc.Out(Pc::kPitControl, 0x36);
  pc.Out(Pc::kPitChannel0, 0);
  pc.Out(Pc::kPitChannel0, 0);
  pc.SetVector(0x08, counter.previous);
  pc.Sti();
  RunUntil(pc, pc.clock().Now() + Seconds(1));
  EXPECT_NEAR(static_cast<double>(pc.BiosTicks() - biosBefore), 18.2, 1.0);
}

TEST(Interrupts, MaskedOrDisabledLinesWaitForTheirTurn) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  TickCounter counter;
  pc.SetVector(0x1C, {[](Pc&, void* self) { ++static_cast<TickCounter*>(self)->ticks; }, &counter});
  pc.Cli();
  RunUntil(pc, Seconds(0.5));
  EXPECT_EQ(counter.ticks, 0);
  pc.Sti();  // one pending tick is delivered at once, the rest follow in order
  EXPECT_GE(counter.ticks, 1);
  pc.Out(Pc::kPicMask, 0xB9);  // IRQ 0 masked
  const int seen = counter.ticks;
  pc.Poll();
  const int afterCatchUp = counter.ticks;
  RunUntil(pc, Seconds(1.5));
  EXPECT_EQ(counter.ticks, afterCatchUp);
  EXPECT_GE(afterCatchUp, seen);
}

// A loop that only input ends sleeps past the timer's ticks to the time of
// day it waits for, and wakes on the very tick an idling loop sees it on:
// every tick delivered meanwhile, each handler run, the count as ever (past
// midnight too).
TEST(SleepUntil, PassesTheTicksToTheTimeOfDayAsAnIdlingLoopSeesIt) {
  const struct {
    int start;
    TimeOfDay until;
  } cases[] = {{kNoon + 10, {12, 1, 0, 0}}, {23 * 3600 + 59 * 60 + 50, {0, 0, 0, 0}}};
  auto reached = [](const TimeOfDay& t, const TimeOfDay& until) {
    return t.hour == until.hour && t.minute == until.minute;
  };
  for (const auto& c : cases) {
    Pc idling(Clock::Kind::Virtual, c.start), sleeping(Clock::Kind::Virtual, c.start);
    TickCounter idled, slept;
    auto count = [](Pc&, void* self) { ++static_cast<TickCounter*>(self)->ticks; };
    idling.SetVector(0x1C, {count, &idled});
    sleeping.SetVector(0x1C, {count, &slept});
    while (!reached(idling.GetTime(), c.until)) idling.Idle();
    sleeping.SleepUntil(c.until);
    EXPECT_TRUE(reached(sleeping.GetTime(), c.until)) << c.start;
    EXPECT_EQ(sleeping.clock().Now(), idling.clock().Now()) << c.start;
    EXPECT_EQ(sleeping.BiosTicks(), idling.BiosTicks()) << c.start;
    EXPECT_EQ(slept.ticks, idled.ticks) << c.start;
    EXPECT_GT(slept.ticks, 150) << c.start;
  }
}

// Where a tick may matter all the same, the sleep ends at the next one.
TEST(SleepUntil, EndsAtTheNextTickWhereATickMayMatter) {
  const struct {
    const char* name;
    std::function<void(Pc&)> setUp;
  } cases[] = {
      {"a line that keeps time of its own",
       [](Pc& pc) { pc.com(1).Attach(std::make_unique<FakeLine>(pc)); }},
      {"the program's own timer handler",
       [](Pc& pc) { pc.SetVector(0x08, {[](Pc& p, void*) { p.Out(Pc::kPicCommand, 0x20); }}); }},
      {"the timer at another rate",
       [](Pc& pc) {
         pc.Out(Pc::kPitControl, 0x36);
         pc.Out(Pc::kPitChannel0, 0);
         pc.Out(Pc::kPitChannel0, 0x80);
       }},
      {"a tick held back, interrupts off",
       [](Pc& pc) {
         pc.Cli();
         RunUntil(pc, Seconds(0.1));
       }},
  };
  for (const auto& c : cases) {
    Pc pc(Clock::Kind::Virtual, kNoon);
    c.setUp(pc);
    const Micros before = pc.clock().Now();
    pc.SleepUntil({13, 0, 0, 0});
    EXPECT_LE(pc.clock().Now() - before, 55'000) << c.name;
  }
}

// A host asked to sleep: the deadlines it is given.
class SleepingHost final : public Host {
 public:
  void Pump(Pc&) override {}
  void Wait(Pc&, Micros deadline, std::span<const int>) override { deadlines.push_back(deadline); }
  std::vector<Micros> deadlines;
};

// The host sets one timer for the time of day, and input that comes before
// it (a script's key) ends the sleep.
TEST(SleepUntil, TheHostWaitsOnceForTheTimeOfDayAndInputEndsItEarly) {
  Pc real(Clock::Kind::Real, kNoon + 10);
  SleepingHost host;
  real.SetHost(&host);
  real.SleepUntil({12, 1, 0, 0});
  ASSERT_EQ(host.deadlines.size(), 1u);
  EXPECT_NEAR(static_cast<double>(host.deadlines[0] - real.clock().Now()), 50e6, 0.1e6);
  real.SetHost(nullptr);

  Pc scripted(Clock::Kind::Virtual, kNoon);
  std::string error;
  scripted.SetScript(Script::Parse("wait 2000\ntap A\n", "keys", error));
  while (!scripted.KeyAvailable()) scripted.SleepUntil({13, 0, 0, 0});
  EXPECT_NEAR(static_cast<double>(scripted.clock().Now()), 2e6, 0.1e6);
}

// A quit signal that comes after the program last looked, but before the
// host sleeps, ends the sleep at once rather than a minute later.
TEST(HeadlessHost, AQuitSignalNotYetTakenEndsTheWaitAtOnce) {
  Pc pc(Clock::Kind::Real, kNoon);
  HeadlessHost host;
  NoteQuitSignal();
  const auto before = std::chrono::steady_clock::now();
  host.Wait(pc, pc.clock().HostNow() + Seconds(30), {});
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

// A burst from the line reaches the receive buffer one character time after
// another (start, data, parity and stop bits at the divisor's rate), on the
// microsecond; the first byte after a silence is there at once.
TEST(Uart, ReceivesAtTheSpeedOfItsLineFormat) {
  struct Case {
    const char* format;
    std::uint16_t divisor;
    std::uint8_t lcr;
    std::int64_t characterNanos;
  };
  for (const Case c :
       {Case{"9600 8N1", 12, 0x03, 1041667}, Case{"2400 8N1", 48, 0x03, 4166667},
        Case{"300 7E2", 384, 0x1E, 36666667}, Case{"19200 5N1.5", 6, 0x04, 390625}}) {
    SCOPED_TRACE(c.format);
    Pc pc(Clock::Kind::Virtual, kNoon);
    auto cable = std::make_unique<FakeLine>(pc);
    FakeLine& line = *cable;
    pc.com(0).Attach(std::move(cable));
    pc.Out(0x3FB, static_cast<std::uint8_t>(0x80 | c.lcr));
    pc.Out(0x3F8, static_cast<std::uint8_t>(c.divisor & 0xFF));
    pc.Out(0x3F9, static_cast<std::uint8_t>(c.divisor >> 8));
    pc.Out(0x3FB, c.lcr);
    EXPECT_EQ(pc.com(0).CharacterNanos(), c.characterNanos);

    RunUntil(pc, Seconds(1));
    const Micros arrival = pc.clock().Now();
    line.Arrive("abcd");
    std::string got;
    std::vector<Micros> at;
    while (got.size() < 4) {
      if (pc.In(0x3FD) & 0x01) {
        at.push_back(pc.clock().Now());
        got += static_cast<char>(pc.In(0x3F8));
      } else {
        pc.Idle();
      }
    }
    EXPECT_EQ(got, "abcd");
    EXPECT_EQ(at[0], arrival);
    for (std::size_t i = 1; i < at.size(); ++i) {
      EXPECT_EQ(at[i] - at[0], (static_cast<std::int64_t>(i) * c.characterNanos + 999) / 1000) << i;
    }
  }
}

TEST(Video, ModeSetClearsMemoryAsTheBiosDoes) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  pc.Fill(0, 0xAA, Video::kMemorySize);
  pc.SetVideoMode(Video::kGraphicsMode);
  for (std::size_t i = 0; i < Video::kMemorySize; ++i) ASSERT_EQ(pc.Peek(i), 0) << i;
  pc.SetVideoMode(Video::kTextMode);
  EXPECT_EQ(pc.Peek(0), ' ');
  EXPECT_EQ(pc.Peek(1), 0x07);
  EXPECT_EQ(pc.Peek(3999), 0x07);
}

TEST(Video, RetraceComesSixtyTimesASecondAndAFullCopyUsesItUp) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  int presents = 0;
  const std::vector<std::uint8_t> frame(8192, 0x55);
  while (pc.clock().Now() < Seconds(1)) {
    while (!(pc.In(Pc::kCgaStatus) & 0x08)) pc.Idle();
    pc.Write(0, frame);
    ++presents;
  }
  EXPECT_NEAR(presents, 60, 1);
}

// A window's host on the real clock: drawing takes longer than the retrace
// lasts, and its sleep ends late (a timer rounded up to whole milliseconds).
class SlowHost final : public Host {
 public:
  void Pump(Pc&) override { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
  void Wait(Pc& pc, Micros deadline, std::span<const int>) override {
    std::this_thread::sleep_for(std::chrono::microseconds(deadline - pc.clock().Now() + 2000));
  }
};

// Each frame waits for a retrace, then copies a full view: it catches the
// retrace at the idle turn that was due there, however long the host took
// since, and not a period later.
TEST(Video, AHostsDrawingAndLateWakeUpsCostNoRetrace) {
  Pc pc(Clock::Kind::Real, kNoon);
  SlowHost host;
  pc.SetHost(&host);
  const std::vector<std::uint8_t> frame(8192, 0x55);
  for (int f = 0; f < 10; ++f) {
    int turns = 0;
    // At most a timer tick's turn, then the retrace's.
    while (!(pc.In(Pc::kCgaStatus) & 0x08)) {
      ASSERT_LE(++turns, 2) << "frame " << f;
      pc.Idle();
    }
    pc.Write(0, frame);
  }
  pc.SetHost(nullptr);
}

// Scan codes as the keyboard controller hands them to a handler on int 9.
struct ScanRecorder {
  std::vector<std::uint8_t> codes;
  static void Handler(Pc& pc, void* self) {
    static_cast<ScanRecorder*>(self)->codes.push_back(pc.In(Pc::kKeyboardData));
    const std::uint8_t control = pc.In(Pc::kSystemControl);
    pc.Out(Pc::kSystemControl, static_cast<std::uint8_t>(control | 0x80));
    pc.Out(Pc::kSystemControl, control);
    pc.Out(Pc::kPicCommand, 0x20);
  }
};

TEST(Keyboard, SendsSet1CodesWithPrefixesAndRepeatsAHeldKey) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  ScanRecorder rec;
  const Vector saved = pc.GetVector(0x09);
  pc.SetVector(0x09, {&ScanRecorder::Handler, &rec});
  pc.KeyDown(0x1E);  // A
  pc.KeyUp(0x1E);
  pc.KeyDown(kExtended | 0x48);  // grey Up
  pc.KeyUp(kExtended | 0x48);
  pc.Poll();
  EXPECT_EQ(rec.codes, (std::vector<std::uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8}));

  rec.codes.clear();
  const Micros pressed = pc.clock().Now();
  pc.KeyDown(0x39);
  RunUntil(pc, pressed + Seconds(1.5));
  const Micros held = pc.clock().Now() - pressed;
  pc.KeyUp(0x39);
  pc.Poll();
  // The make code, repeats from 500 ms on at 10.9 a second, then the break.
  ASSERT_GE(rec.codes.size(), 3u);
  EXPECT_EQ(rec.codes.back(), 0xB9);
  const auto repeats = std::count(rec.codes.begin(), rec.codes.end(), 0x39) - 1;
  EXPECT_EQ(repeats, (held - Keyboard::kRepeatDelay) / Keyboard::kRepeatPeriod + 1);
  EXPECT_NEAR(static_cast<double>(repeats), 10.9, 1.5);

  pc.SetVector(0x09, saved);
  EXPECT_EQ(pc.GetVector(0x09), saved);
}

// After a quit request every screen on the way out reads ESC: not Alt+ESC
// for an Alt held at the request (closing the window with Alt+F4), and its
// repeat goes on whatever keys the host still sends.
TEST(Keyboard, AQuitRequestHoldsEscAloneWhateverTheHostSends) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  pc.KeyDown(0x38);  // Alt
  pc.RequestQuit();
  pc.KeyDown(0x3B);  // F1
  pc.KeyUp(0x3B);
  pc.TypeText('x');
  pc.KeyUp(0x01);
  std::vector<std::uint16_t> words;
  RunUntil(pc, pc.clock().Now() + Seconds(1));
  while (pc.KeyAvailable()) words.push_back(pc.ReadKey());
  // The press, then six repeats from 500 ms on at 10.9 a second.
  EXPECT_EQ(words, std::vector<std::uint16_t>(7, 0x011B));
}

TEST(Keyboard, UnacknowledgedBytesOverrunTheKeyboardsBuffer) {
  Keyboard kb;
  for (int i = 0; i < 20; ++i) kb.Press(static_cast<KeyCode>(0x10 + i), 0);
  // One byte sits in the data port, sixteen wait, the last of them 0xFF.
  EXPECT_TRUE(kb.IrqPending());
  EXPECT_EQ(kb.ReadData(), 0x10);
  std::uint8_t last = 0;
  for (int i = 0; i < 16; ++i) {
    kb.WriteControl(0x80);
    kb.WriteControl(0x00);
    EXPECT_TRUE(kb.IrqPending());
    last = kb.ReadData();
  }
  EXPECT_EQ(last, 0xFF);
}

struct BiosCase {
  const char* name;
  std::vector<KeyCode> held;  // pressed in order, released in reverse
  KeyCode key;
  std::uint16_t word;
};

class BiosKeyTest : public ::testing::TestWithParam<BiosCase> {};

TEST_P(BiosKeyTest, TranslatesToCharacterAndScanCode) {
  const BiosCase& c = GetParam();
  Pc pc(Clock::Kind::Virtual, kNoon);
  for (KeyCode k : c.held) pc.KeyDown(k);
  pc.KeyDown(c.key);
  pc.KeyUp(c.key);
  for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) pc.KeyUp(*it);
  ASSERT_TRUE(pc.KeyAvailable());
  EXPECT_EQ(pc.ReadKey(), c.word);
  EXPECT_FALSE(pc.KeyAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BiosKeyTest,
    ::testing::Values(
        BiosCase{"letter", {}, 0x1E, 0x1E61}, BiosCase{"shifted", {0x2A}, 0x1E, 0x1E41},
        BiosCase{"ctrl", {0x1D}, 0x1E, 0x1E01}, BiosCase{"alt", {0x38}, 0x1E, 0x1E00},
        BiosCase{"semicolon", {}, 0x27, 0x273B}, BiosCase{"F1", {}, 0x3B, 0x3B00},
        BiosCase{"F8", {}, 0x42, 0x4200}, BiosCase{"shiftF1", {0x2A}, 0x3B, 0x5400},
        BiosCase{"greyUp", {}, kExtended | 0x48, 0x4800}, BiosCase{"padUp", {}, 0x48, 0x4800},
        BiosCase{"greyDelete", {}, kExtended | 0x53, 0x5300}, BiosCase{"esc", {}, 0x01, 0x011B},
        BiosCase{"enter", {}, 0x1C, 0x1C0D}, BiosCase{"ctrlX", {0x1D}, 0x2D, 0x2D18},
        BiosCase{"altPadEnter", {0x38}, kExtended | 0x1C, 0xA600},
        BiosCase{"ctrlEnd", {0x1D}, kExtended | 0x4F, 0xBA00}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Bios, NumLockTurnsTheKeypadIntoDigits) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  pc.KeyDown(0x45);
  pc.KeyUp(0x45);
  pc.KeyDown(0x48);
  pc.KeyUp(0x48);
  pc.KeyDown(kExtended | 0x48);  // the grey arrow stays an arrow
  pc.KeyUp(kExtended | 0x48);
  EXPECT_EQ(pc.ReadKey(), 0x4838);
  EXPECT_EQ(pc.ReadKey(), 0x4800);
}

std::vector<std::uint16_t> ReadAllKeys(Pc& pc) {
  std::vector<std::uint16_t> words;
  while (pc.KeyAvailable()) words.push_back(pc.ReadKey());
  return words;
}

constexpr LayoutText LayoutChar(std::uint8_t ch) { return {LayoutText::Kind::kChar, ch}; }

// The layout's text changes the BIOS's words, never the codes on port 0x60.
TEST(Bios, LayoutTextRidesBesideTheCodes) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  ScanRecorder rec;
  const Vector bios = pc.GetVector(0x09);
  pc.SetVector(0x09, {&ScanRecorder::Handler, &rec});
  pc.KeyDown(0x15, LayoutChar('z'));
  pc.KeyUp(0x15);
  pc.TypeText(0x82);  // composed after the key: rides with its break code
  pc.Poll();
  pc.TypeText(0x81);  // nothing on its way, int 9 taken over: lost
  pc.Poll();
  EXPECT_EQ(rec.codes, (std::vector<std::uint8_t>{0x15, 0x95}));
  pc.SetVector(0x09, bios);
  EXPECT_EQ(ReadAllKeys(pc), std::vector<std::uint16_t>{});

  // A composed character keeps its place among keys still on their way, and
  // with nothing on its way it is queued at once.
  pc.KeyDown(0x1E, LayoutChar('q'));
  pc.KeyUp(0x1E);
  pc.TypeText(0x82);
  pc.KeyDown(0x1A, LayoutChar(0x81));
  pc.KeyUp(0x1A);
  pc.TypeText(0x00);  // a character CP437 lacks, with no key: nothing
  pc.Poll();
  pc.TypeText(0x9C);
  EXPECT_EQ(ReadAllKeys(pc), (std::vector<std::uint16_t>{0x1E71, 0x0082, 0x1A81, 0x009C}));

  // A dead key types nothing; text beside keys that do not type characters
  // leaves the table's words.
  pc.KeyDown(0x0D, {LayoutText::Kind::kNothing, 0});
  pc.KeyUp(0x0D);
  pc.KeyDown(0x47, LayoutChar('7'));  // keypad 7 with the host's NumLock on
  pc.KeyUp(0x47);
  pc.KeyDown(0x3B, {LayoutText::Kind::kNothing, 0});
  pc.KeyUp(0x3B);
  EXPECT_EQ(ReadAllKeys(pc), (std::vector<std::uint16_t>{0x4700, 0x3B00}));

  // A held key repeats the layout's character.
  const Micros pressed = pc.clock().Now();
  pc.KeyDown(0x15, LayoutChar('z'));
  RunUntil(pc, pressed + Seconds(1));
  pc.KeyUp(0x15);
  const std::vector<std::uint16_t> held = ReadAllKeys(pc);
  EXPECT_GE(held.size(), 5u);
  EXPECT_EQ(std::count(held.begin(), held.end(), 0x157A), static_cast<std::ptrdiff_t>(held.size()));
}

TEST(Dos, AnswersTheDesqviewCheckAsPlainDos) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  EXPECT_EQ(pc.SetDate(1, 0x4445, 0x5351), 255);
}

TEST(Dos, WriteFileReplacesWholeFiles) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  const test::ScratchDir scratch;
  const std::string name = scratch.File("file.bin");
  const std::vector<std::uint8_t> a(36, 1), b(5, 2);
  ASSERT_TRUE(pc.WriteFile(name, a));
  ASSERT_TRUE(pc.WriteFile(name, b));
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(pc.ReadFile(name, read));
  EXPECT_EQ(read, b);
  EXPECT_FALSE(pc.ReadFile(name + ".missing", read));
  EXPECT_FALSE(pc.WriteFile("/nonexistent-dir/x", a));
}

// A line that answers callers: the caller comes at the `callAt`-th poll;
// `quitAt` asks the program to end at that poll instead.
class AnsweringLine final : public Line {
 public:
  AnsweringLine(Pc& pc, int callAt, int quitAt) : pc_(pc), callAt_(callAt), quitAt_(quitAt) {}
  void Poll() override {
    ++polls;
    if (polls == quitAt_) pc_.RequestQuit();
  }
  bool CanSend() override { return true; }
  void Send(std::uint8_t) override {}
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  bool Carrier() override { return polls >= callAt_; }
  std::string AwaitedCallerOn() const override { return polls >= callAt_ ? "" : "127.0.0.1:23"; }
  void ServeOneCaller() override { serving = true; }
  bool CallerLeft() const override { return left; }

  int polls = 0;
  bool serving = false, left = false;

 private:
  Pc& pc_;
  int callAt_, quitAt_;
};

TEST(PcLines, ADoorWaitsForTheCallerOfALineThatAwaitsOneWhileTheClockStandsStill) {
  struct Case {
    int callAt, quitAt;
    const char* said;
    bool carrier;
  };
  const Case cases[] = {
      {0, -1, "", true},  // a caller is there: no wait, nothing said
      {3, -1, "kestrane: COM2 waits for a caller on 127.0.0.1:23\n", true},
      {1000, 3, "kestrane: COM2 waits for a caller on 127.0.0.1:23\n", false},  // a signal
  };
  for (const Case& c : cases) {
    Pc pc(Clock::Kind::Virtual, kNoon);
    auto owned = std::make_unique<AnsweringLine>(pc, c.callAt, c.quitAt);
    AnsweringLine& line = *owned;
    pc.com(1).Attach(std::move(owned));
    const Micros start = pc.clock().Now();
    ::testing::internal::CaptureStderr();
    pc.WaitForCaller(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.callAt;
    EXPECT_EQ(line.Carrier(), c.carrier) << c.callAt;
    EXPECT_EQ(pc.QuitRequested(), !c.carrier) << c.callAt;
    EXPECT_EQ(pc.clock().Now(), start) << c.callAt;
    EXPECT_TRUE(line.serving) << c.callAt;
  }
}

// The door's one caller hangs up: the PC asks the program to end in order at
// its next poll point, as a signal would.
TEST(PcLines, TheHangUpOfADoorsOneCallerIsAQuitRequest) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  auto owned = std::make_unique<AnsweringLine>(pc, 0, -1);
  AnsweringLine& line = *owned;
  pc.com(1).Attach(std::move(owned));
  pc.WaitForCaller(1);
  pc.Poll();
  EXPECT_FALSE(pc.QuitRequested());
  // Noticed, as everything from outside is, at the poll point after a wait.
  line.left = true;
  pc.Idle();
  EXPECT_TRUE(pc.QuitRequested());
}

TEST(Script, RejectsLinesItCannotUnderstandNamingThem) {
  using namespace std::string_literals;
  // A NUL makes any line bad, even one that would be read as a command or a comment.
  const std::string bad[] = {"wait",
                             "wait ten",
                             "wait -5",
                             "wait 99999999999999999999",
                             "wait 9223372036854775",
                             "press Hyper",
                             "tap",
                             "jump 3",
                             "dump-text",
                             "at-exit screenshot a.png",
                             "type \x01",
                             "type \u20ac",
                             "type \xFC",
                             "type \u263A",
                             "wait 10\0junk"s,
                             "tap Esc\0"s,
                             "# a comment \0"s,
                             "\0"s};
  for (const std::string& line : bad) {
    std::string error;
    EXPECT_EQ(Script::Parse("wait 10\n" + line + "\n", "s.txt", error), nullptr) << line;
    EXPECT_NE(error.find("s.txt:2"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_NE(Script::Parse("# comment\n\nwait 5 # why\ntap Esc\ntype Hi #1\nclose\n", "s", error),
            nullptr)
      << error;
  EXPECT_EQ(error, "");
}

// The bad line in the message: its first hundred characters, cut between
// characters, with control bytes spelled out.
TEST(Script, ShowsABadLineShortAndOnOneLine) {
  using namespace std::string_literals;
  const std::string a99(99, 'a');
  struct Case {
    std::string line, error;
  };
  const Case kCases[] = {
      {"jump " + std::string(95, 'x'), "s:1: unknown command: jump " + std::string(95, 'x')},
      {"jump " + std::string(96, 'x'),
       "s:1: unknown command: jump " + std::string(95, 'x') + "\u2026"},
      {"jump " + std::string(1 << 20, 'x'),
       "s:1: unknown command: jump " + std::string(95, 'x') + "\u2026"},
      // The hundredth character is two bytes, the one after it three.
      {a99 + "\u00e9\u2554b", "s:1: unknown command: " + a99 + "\u00e9\u2026"},
      // Bytes that are no UTF-8 count one each.
      {a99 + "\xC3\xC3", "s:1: unknown command: " + a99 + "\xC3\u2026"},
      {"wait 10\0junk"s, "s:1: NUL byte: wait 10\\x00junk"},
      {"type a\x1b[2J", "s:1: cannot type '\\x1b': type a\\x1b[2J"},
      {"type 5\u20ac", "s:1: cannot type '\u20ac': type 5\u20ac"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_EQ(Script::Parse(c.line + "\n", "s", error), nullptr);
    EXPECT_EQ(error, c.error) << c.line.substr(0, 120);
  }
}

TEST(Script, TypesWithShiftAndDumpsTheTextPage) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  std::string error;
  auto script = Script::Parse("  type aB! \r\n", "s", error);
  ASSERT_TRUE(script);
  pc.SetScript(std::move(script));
  std::string typed;
  while (typed.size() < 4) typed += static_cast<char>(pc.ReadKey() & 0xFF);
  EXPECT_EQ(typed, "aB! ");

  pc.Poke(0, 0xC9);  // ╔
  pc.Poke(1, 0x1E);
  const std::string text = DumpText(pc);
  EXPECT_EQ(text.substr(0, 3), "\u2554");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  const std::string attr = DumpAttr(pc);
  EXPECT_EQ(attr.substr(0, 6), "1e 07 ");
  EXPECT_EQ(attr.size(), 25u * (80 * 3));
}

// Characters the US keys lack are typed alone, with scan code 0.
TEST(Script, TypesCp437CharactersGivenAsUtf8) {
  Pc pc(Clock::Kind::Virtual, kNoon);
  std::string error;
  auto script = Script::Parse("type Z\u00fcr\u00e9 \u00a3\n", "s", error);
  ASSERT_TRUE(script) << error;
  pc.SetScript(std::move(script));
  std::vector<std::uint16_t> typed;
  while (typed.size() < 6) typed.push_back(pc.ReadKey());
  EXPECT_EQ(typed, (std::vector<std::uint16_t>{0x2C5A, 0x0081, 0x1372, 0x0082, 0x3920, 0x009C}));
}

TEST(KeyNames, CoverTheScriptKeys) {
  for (const char* name :
       {"Esc",    "F12",  "Enter",   "Backspace",  "Tab",     "Space",  "Up",  "PgDn",
        "LShift", "RAlt", "NumLock", "ScrollLock", "KpMinus", "KpPlus", "Kp5", "a",
        "Z",      "7",    ";",       "/",          "`",       "\\"}) {
    EXPECT_TRUE(KeyByName(name).has_value()) << name;
  }
  EXPECT_EQ(*KeyByName("Up"), kExtended | 0x48);
  EXPECT_FALSE(KeyByName("F13").has_value());
}

// A window's stand-in: it shows the screen, and after a few pumps the player
// presses a key or closes it.
class ShownHost final : public Host {
 public:
  enum class Then { kKey, kClose, kNothing };
  explicit ShownHost(Then then) : then_(then) {}
  void Pump(Pc& pc) override {
    if (++pumps_ != 5) return;
    if (then_ == Then::kKey) pc.KeyDown(0x39);
    if (then_ == Then::kClose) pc.RequestQuit();
  }
  void Wait(Pc& pc, Micros deadline, std::span<const int>) override {
    WaitForHandles(std::min<Micros>(deadline - pc.clock().Now(), 10'000), {});
  }
  bool ShowsScreen() const override { return true; }
  int pumps_ = 0;

 private:
  Then then_;
};

TEST(HoldMessage, AWindowKeepsTheMessageUntilAKeyOrAClose) {
  for (const ShownHost::Then then : {ShownHost::Then::kKey, ShownHost::Then::kClose}) {
    Pc pc(Clock::Kind::Real, kNoon);
    ShownHost host(then);
    pc.SetHost(&host);
    // A key typed before the message is no answer to it.
    pc.KeyDown(0x1E);
    pc.KeyUp(0x1E);
    pc.Poll();
    ASSERT_TRUE(pc.KeyAvailable());
    const Micros start = pc.clock().Now();
    pc.HoldMessage();
    EXPECT_GE(host.pumps_, 5);
    EXPECT_LT(pc.clock().Now() - start, Pc::kMessageHold / 2);
    pc.SetHost(nullptr);
  }
}

TEST(HoldMessage, NobodyToReadItOrVirtualTimeEndsAtOnce) {
  Pc headless(Clock::Kind::Real, kNoon);
  Micros start = headless.clock().Now();
  headless.HoldMessage();
  EXPECT_LT(headless.clock().Now() - start, Seconds(0.5));

  Pc scripted(Clock::Kind::Virtual, kNoon);
  ShownHost host(ShownHost::Then::kNothing);
  scripted.SetHost(&host);
  start = scripted.clock().Now();
  scripted.HoldMessage();
  EXPECT_EQ(scripted.clock().Now(), start);
  scripted.SetHost(nullptr);
}

// ---------------------------------------------------------------- recordings

// What a program on COM1 and the keyboard sees, poll by poll: the time, each
// byte read with the carrier then, each change of the transmitter's room, and
// each key word.
std::vector<std::string> Observe(Pc& pc, Micros until) {
  std::vector<std::string> seen;
  bool room = true;
  while (pc.clock().Now() < until) {
    const bool carrier = (pc.In(0x3FE) & 0x80) != 0;
    if (const bool now = (pc.In(0x3FD) & 0x20) != 0; now != room) {
      room = now;
      seen.push_back(std::to_string(pc.clock().Now()) + (room ? " room" : " full"));
    }
    if (pc.In(0x3FD) & 0x01) {
      seen.push_back(std::to_string(pc.clock().Now()) + " byte " + std::to_string(pc.In(0x3F8)) +
                     (carrier ? " carrier" : ""));
    } else if (pc.KeyAvailable()) {
      seen.push_back(std::to_string(pc.clock().Now()) + " key " + std::to_string(pc.ReadKey()));
    } else {
      pc.Idle();
    }
  }
  return seen;
}

// A run with keys from a script and a line that brings a line of text with
// its carrier and is full for a while, recorded; the recording, played on a PC whose
// COM1 it feeds, shows the program the same, at the same moments.
TEST(Recording, PlaysWhatThePortAndTheKeysBroughtAtTheSameMoments) {
  const test::ScratchDir scratch;
  const std::string name = scratch.File("rec.txt");
  std::vector<std::string> recorded;
  {
    std::string error;
    auto recorder = Recorder::Create(name, error);
    ASSERT_TRUE(recorder) << error;
    Pc pc(Clock::Kind::Virtual, kNoon);
    auto owned = std::make_unique<FakeLine>(pc);
    FakeLine& line = *owned;
    line.At(Seconds(0.1), [](FakeLine& l) { l.Arrive("CONNECT"); });
    line.At(Seconds(0.1), [](FakeLine& l) { l.carrier = true; });
    line.At(Seconds(0.1), [](FakeLine& l) { l.Arrive("\r\nhi"); });
    line.At(Seconds(0.2), [](FakeLine& l) { l.full = true; });
    line.At(Seconds(0.3), [](FakeLine& l) { l.carrier = false; });
    line.At(Seconds(0.35), [](FakeLine& l) { l.full = false; });
    pc.com(0).Attach(MakeRecordingLine(std::move(owned), 0, pc, *recorder));
    auto script = Script::Parse(
        "wait 20\npress A 'q'\nwait 5.5\nrelease A\ncompose '\u00e9'\n"
        "wait 200\npress Y ''\nrelease Y\npress 0x56 '<'\n",
        "s", error);
    ASSERT_TRUE(script) << error;
    pc.SetScript(std::move(script));
    pc.SetRecorder(recorder.get());
    recorded = Observe(pc, Seconds(0.5));
  }
  std::string text, error;
  {
    std::ifstream in(name);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto replay = Script::Parse(text, "rec.txt", error);
  ASSERT_TRUE(replay) << error;
  ASSERT_TRUE(replay->FeedsPort(0));
  EXPECT_NE(text.find("com1 full\n"), std::string::npos) << text;
  Pc pc(Clock::Kind::Virtual, kNoon);
  pc.com(0).Attach(replay->MakePortLine(0));
  pc.SetScript(std::move(replay));
  EXPECT_EQ(Observe(pc, Seconds(0.5)), recorded) << text;
  EXPECT_GE(recorded.size(), 15u);
}

TEST(Recording, WritesTimesAndCharactersThatReadBackAsThemselves) {
  EXPECT_EQ(Milliseconds(16689), "16.689");
  EXPECT_EQ(Milliseconds(40000), "40");
  EXPECT_EQ(Milliseconds(1500), "1.5");
  EXPECT_EQ(Milliseconds(7), "0.007");
  // Every character a host can compose reads back as itself.
  std::string script;
  for (int ch = 1; ch < 256; ++ch) {
    script += "compose " + QuotedChar(static_cast<std::uint8_t>(ch)) + "\nwait 1\n";
  }
  std::string error;
  auto parsed = Script::Parse(script, "s", error);
  ASSERT_TRUE(parsed) << error;
  Pc pc(Clock::Kind::Virtual, kNoon);
  pc.SetScript(std::move(parsed));
  for (int ch = 1; ch < 256; ++ch) EXPECT_EQ(pc.ReadKey(), ch) << ch;
}

}  // namespace
}  // namespace kestrane
