#pragma once
// The emulated PC: the few devices and BIOS/DOS services the game touches.
//
// One thread, interrupts at poll points: every port read, BIOS/DOS call and
// wait is a poll point at which the PC pumps the host and the lines and calls
// the interrupt handlers that are due, honouring the interrupt flag, the 8259's
// mask and its in-service bits. Handlers are plain functions in the interrupt
// vector table; game code saves, replaces and restores them as on a PC.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/uart.h"
#include "platform/video.h"

namespace kestrane {

class Host;
class Recorder;
class Script;
class Pc;

// Called from the handler of the quit signals (kQuitSignals): the PC asks the
// program to end in order at its next poll point.
void NoteQuitSignal();
// How many quit signals have come so far.
int QuitSignals();

// An interrupt handler: a routine and the data it works on.
using IsrRoutine = void (*)(Pc& pc, void* context);
struct Vector {
  IsrRoutine routine = nullptr;
  void* context = nullptr;
  friend bool operator==(const Vector&, const Vector&) = default;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Pc {
 public:
  // Ports of the devices.
  static constexpr std::uint16_t kPicCommand = 0x20;
  static constexpr std::uint16_t kPicMask = 0x21;
  static constexpr std::uint16_t kPitChannel0 = 0x40;
  static constexpr std::uint16_t kPitControl = 0x43;
  static constexpr std::uint16_t kKeyboardData = 0x60;
  static constexpr std::uint16_t kSystemControl = 0x61;  // keyboard ack, speaker
  static constexpr std::uint16_t kCgaStatus = 0x3DA;
  static constexpr std::array<std::uint16_t, 4> kComBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

  static constexpr std::uint32_t kPitHz = 1193182;
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

  // `startSecond`: the time of day (seconds after midnight) when the PC starts.
  Pc(Clock::Kind clock, int startSecond);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // --- Wiring (done by main before the game runs) ---
  void SetHost(Host* host) { host_ = host ? host : defaultHost_.get(); }
  void SetScript(std::unique_ptr<Script> script);
  // The recording of this run (--record), or null.
  void SetRecorder(Recorder* recorder) { recorder_ = recorder; }
  Recorder* recorder() const { return recorder_; }
  void SetCommandLine(std::vector<std::string> params) { params_ = std::move(params); }
  Uart& com(int index) { return uarts_[static_cast<std::size_t>(index)]; }

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Video& video() { return video_; }
  const Video& video() const { return video_; }
  Keyboard& keyboard() { return keyboard_; }
  Speaker& speaker() { return speaker_; }

  // PC time; inside a timer interrupt delivered late, the tick's own time.
  Micros Now() const;
  // How many waits the PC has made: input comes in at the first poll point
  // of each turn.
  std::uint64_t Turn() const { return turn_; }

  // --- I/O ports. A read is a poll point. ---
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);

  // --- Interrupts ---
  Vector GetVector(std::uint8_t number) const { return vectors_[number]; }
  void SetVector(std::uint8_t number, Vector vector) { vectors_[number] = vector; }
  void Cli() { interruptsEnabled_ = false; }
  void Sti();
  // A software interrupt: calls the handler in vector `number`.
  void Int(std::uint8_t number);
  // Calls a saved handler directly (chaining to the previous one).
  void Call(Vector vector) {
    if (vector.routine) vector.routine(*this, vector.context);
  }

  // --- Poll points ---
  // Delivers what is due without letting time pass.
  void Poll();
  // One turn of a waiting loop: time passes to the next thing that falls due
  // (the real clock sleeps, the virtual clock jumps).
  void Idle();
  // One turn of a waiting loop that only input ends before DOS's time of
  // day reads `until`: a key, a byte from a line, the script's next step.
  // The timer ticks that fall due meanwhile wake nothing; they are delivered
  // as it wakes, each with its own time, so the BIOS count and the time of
  // day read as ever. For a loop that nothing a tick's handlers do concerns
  // until then. Where a tick may matter all the same (a timer handler of the
  // program's own at int 8, the timer at another rate, a line that keeps
  // time of its own), the turn ends at the next tick, as Idle's.
  void SleepUntil(TimeOfDay until);
  // Waits `ms` milliseconds, polling.
  void Delay(unsigned ms);

  // --- BIOS ---
  // The timer tick count at 0040:006C (18.2 Hz ticks since midnight).
  std::uint32_t BiosTicks();
  void SetVideoMode(std::uint8_t mode);                       // int 10h, AH 0
  void SetCursorShape(std::uint8_t start, std::uint8_t end);  // int 10h, AH 1
  void SetCursorPosition(int column, int row);                // int 10h, AH 2 (0-based)
  int CursorColumn() const { return video_.cursorColumn; }
  int CursorRow() const { return video_.cursorRow; }
  bool KeyAvailable();  // int 16h, AH 1
  // int 16h, AH 0: waits for a key; character in the low byte, scan code in
  // the high byte (character 0 for function, cursor and grey keys).
  std::uint16_t ReadKey();
  std::uint8_t ShiftFlags() const { return shiftFlags_; }  // 0040:0017

  // --- Video memory at B800 ---
  std::uint8_t Peek(std::size_t offset) const {
    return video_.memory()[offset % Video::kMemorySize];
  }
  void Poke(std::size_t offset, std::uint8_t value);
  void Write(std::size_t offset, std::span<const std::uint8_t> bytes);
  void Fill(std::size_t offset, std::uint8_t value, std::size_t count);
  void Read(std::size_t offset, std::span<std::uint8_t> bytes) const;

  // --- DOS ---
  TimeOfDay GetTime();  // int 21h, AH 2Ch
  // int 21h, AH 2Bh (set date); returns AL. Plain DOS answers 255 to the
  // DESQview check.
  std::uint8_t SetDate(std::uint8_t al, std::uint16_t cx, std::uint16_t dx);
  // The program's command-line parameters (options already taken out).
  const std::vector<std::string>& CommandLine() const { return params_; }
  // Reads a file of the current directory, up to its first kMaxFileRead
  // bytes; false if it cannot be opened or read. Only a regular file can be
  // read: a FIFO, a device or a directory under the name counts as missing,
  // and the call never blocks.
  static constexpr std::size_t kMaxFileRead = 65535;
  bool ReadFile(const std::string& name, std::vector<std::uint8_t>& bytes);
  // Replaces a file of the current directory: written to a new temporary file
  // of an unpredictable name in the same directory, then renamed, so a failed
  // write leaves the old file. False, and nothing touched, when the name holds
  // something other than a regular file (or a link to one); false too when
  // the host could not keep the new file (see Host::KeepFiles).
  bool WriteFile(const std::string& name, std::span<const std::uint8_t> bytes);
  // What to write, made from the file's present bytes (null when it cannot
  // be read).
  using FileUpdate =
      std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>* present)>;
  // Reads, updates and replaces a file (as WriteFile) while holding an
  // exclusive lock that other programs updating the same file wait for, so
  // none of them writes over what another wrote meanwhile. False when the
  // write fails.
  bool UpdateFile(const std::string& name, const FileUpdate& update);

  // --- The machine around the PC ---
  // The window was closed, SIGTERM/SIGHUP arrived or a door's caller hung
  // up: the program should end in order. ESC alone is held down from then
  // on, so every screen leaves, and the host's keys no longer reach the
  // program.
  void RequestQuit();
  bool QuitRequested() const { return quitRequested_; }
  // A quit signal came that the program has not taken yet: a host's wait
  // ends at once for it.
  bool QuitSignalWaiting() const;
  // The program may be stopped without its orderly exit (see Host).
  bool EndsWithoutExit() const;
  // From the start of what a stop would lose until it is written (see Host).
  void SetUnsavedWork(bool unsaved);
  // A diagnostic line on standard error.
  void Report(std::string_view line);
  // Before a door takes its start-up carrier: when COM`index + 1`'s line
  // waits for a caller, says so and waits until the caller is there or the
  // program is asked to end. The virtual clock stands still meanwhile, so a
  // scripted run's times count from the call. From then on the line serves
  // that one caller, whose hang-up asks the program to end in order, as a
  // BBS's SIGHUP does.
  void WaitForCaller(int index);
  // The program ends with a message on the screen that says why (the idle
  // time-out): where somebody sees the screen, on the real clock, it stays in
  // view for kMessageHold or until a key, a close or a signal. At once else.
  static constexpr Micros kMessageHold = 10'000'000;
  void HoldMessage();
  // The program is ending with `code`: runs the script's at-exit actions.
  int Exit(int code);

  // Host side: physical keys, with what the player's layout typed on them
  // (the BIOS then queues the layout's character with the key's scan code).
  // Ignored after a quit request, and from the host while a recording
  // replays.
  void KeyDown(KeyCode key, LayoutText text = {});
  void KeyUp(KeyCode key);
  // Every key held is let go (the window lost the focus).
  void ReleaseHeldKeys();
  // A character with no key press of its own: composed by the host, or one
  // a script types that the US keys lack. The BIOS queues it with scan code 0
  // (as it does a character typed as Alt and keypad digits), after the keys
  // still on their way; a program that has taken over int 9 never sees it.
  // Code 0, a character CP437 lacks, gives no key; nothing after a quit request.
  void TypeText(std::uint8_t ch);

 private:
  friend struct PcBios;

  void PutKey(std::uint16_t word);
  void RaiseIrq(int irq) { irr_ |= static_cast<std::uint8_t>(1u << irq); }
  void RaiseDeviceIrqs();
  void Deliver();
  void RunTimer();
  Micros TickTime(std::uint64_t n) const;
  std::uint64_t TicksUntil(TimeOfDay until) const;
  // The next thing that falls due, the timer's tick at `tick` (by default
  // the next one).
  Micros NextDue() const { return NextDue(TickTime(pitTicks_ + 1)); }
  Micros NextDue(Micros tick) const;
  void IdleUntil(Micros due);
  void WaitUntil(Micros due);
  bool TakesInput() const;
  bool ReadHostFile(const std::string& name, std::vector<std::uint8_t>& bytes);
  // A write of `name` that failed, said and recorded: false.
  bool Unwritten(const std::string& name, const std::string& reason);
  // A replay's write that failed in the recorded run fails again, the disk
  // untouched.
  bool FailsAsRecorded(const std::string& name);
  std::vector<int> WaitHandles();
  void SetPitDivisor(std::uint32_t divisor);

  Clock clock_;
  Video video_;
  Keyboard keyboard_;
  Speaker speaker_;
  std::array<Uart, 4> uarts_;
  std::array<Vector, 256> vectors_{};
  std::unique_ptr<Host> defaultHost_;  // headless, until a host is set
  Host* host_ = nullptr;
  std::unique_ptr<Script> script_;
  Recorder* recorder_ = nullptr;
  std::vector<std::string> params_;

  // 8259
  bool interruptsEnabled_ = true;
  std::uint8_t irr_ = 0;         // requests waiting
  std::uint8_t isr_ = 0;         // in service
  std::uint8_t picMask_ = 0xB8;  // as the BIOS leaves it: IRQ 0, 1, 2, 6 open
  int deliverDepth_ = 0;
  Micros interruptTime_ = -1;  // time of the tick being serviced

  // 8253 channel 0
  std::uint32_t pitDivisor_ = 65536;
  std::uint8_t pitLatchLow_ = 0;
  bool pitWaitHigh_ = false;
  Micros pitBase_ = 0;          // time of tick 0 at this divisor
  std::uint64_t pitTicks_ = 0;  // ticks raised since pitBase_

  // BIOS data area
  std::uint32_t biosTicks_ = 0;
  std::uint8_t midnight_ = 0;
  std::uint8_t shiftFlags_ = 0;
  bool extendedPrefix_ = false;
  std::array<std::uint16_t, 16> keyBuffer_{};
  std::size_t keyHead_ = 0, keyTail_ = 0;

  std::uint8_t port61_ = 0x30;
  bool quitRequested_ = false;
  const Line* doorLine_ = nullptr;  // the line of a door's one caller
  bool retraceWatched_ = false;     // the status port was read since the last idle turn
  std::uint64_t turn_ = 0;          // waits made
  std::uint64_t polledTurn_ = ~std::uint64_t{0};  // the turn whose input has come in
  bool hostWoke_ = false;  // the last wait ended early: the host may have input
  bool scriptActing_ = false;
  bool pumping_ = false;
  Micros lastPump_ = -1000000;
};

}  // namespace kestrane
