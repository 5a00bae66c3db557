#include "platform/host/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/host/key_positions.h"
#include "platform/host/window.h"
#include "platform/pc.h"
#include "platform/png.h"
#include "platform/script.h"

// web/kestrane_lib.js
extern "C" {
void kestrane_web_start(const char* keyNames);
int kestrane_web_event(char* code, int codeSize, char* text, int textSize);
int kestrane_web_wait(double deadline);
void kestrane_web_watch_sockets();
void kestrane_web_present(const std::uint8_t* rgba);
int kestrane_web_audio_rate();
int kestrane_web_audio_queued();
void kestrane_web_play(const std::int16_t* samples, int count);
void kestrane_web_download(const char* path);
int kestrane_web_keep_files();
void kestrane_web_unsaved(int unsaved);
}

namespace kestrane {

namespace {

// What the page's test hook reads.
const Pc* g_pc = nullptr;
std::string g_dump;

enum Event {
  kNone,
  kTypedPress,
  kPlainPress,
  kRelease,
  kScreenshot,
  kFocusLost,
  kText,
  kClosing,
};

// The KeyboardEvent.code names of the PC's keys, blank-separated: the page
// keeps these from the browser.
std::string GameKeyNames() {
  std::string names;
  for (const KeyPosition& key : kKeyPositions) {
    if (key.dom.empty() || key.dom == "F11" || key.dom == "F12") continue;
    if (!names.empty()) names += ' ';
    names += key.dom;
  }
  return names;
}

// The first character of UTF-8 `text` in CP437 (0 for one it lacks).
std::uint8_t FirstChar(std::string_view text) {
  std::size_t pos = 0;
  return Cp437Code(NextUtf8(text, pos));
}

}  // namespace

WebHost::WebHost(Pc& pc) : pc_(pc), rgba_(kDisplayPixels * 4) {
  g_pc = &pc;
  kestrane_web_start(GameKeyNames().c_str());
  kestrane_web_watch_sockets();
  lastYield_ = emscripten_get_now();
  // On the virtual clock time runs far ahead of the wall clock: no sound.
  audioRate_ = pc.clock().IsVirtual() ? 0 : kestrane_web_audio_rate();
  if (audioRate_ > 0) {
    pcm_ = std::make_unique<SpeakerPcm>(audioRate_);
    pc.speaker().AddListener(pcm_.get());
    audioRendered_ = pc.Now() - kSoundLag;
  }
  Present(pc, true);
}

WebHost::~WebHost() {
  if (pcm_) pc_.speaker().RemoveListener(pcm_.get());
  g_pc = nullptr;
}

void WebHost::Pump(Pc& pc) {
  HandleEvents(pc);
  FeedAudio(pc);
  Present(pc, false);
  // A loop that never waits still lets the page draw and take input.
  if ((emscripten_get_now() - lastYield_) * 1000 >= kLongestBusy) {
    Yield(0);
    HandleEvents(pc);
  }
}

void WebHost::Wait(Pc& pc, Micros deadline, std::span<const int>) {
  // Before a sleep longer than the pictures' pace, the page shows what was
  // drawn (however recent the last picture), and a blinking picture ends the
  // sleep at its next phase.
  if (deadline - pc.clock().HostNow() > kPresentPeriod) {
    Present(pc, true);
    if (const Micros blink = picture_.NextChange(); blink >= 0)
      deadline = std::min(deadline, blink);
  }
  // Sockets need not be looked at: their news wakes the wait.
  // The page's input is taken at the poll point after the wait, once PC
  // time has moved to this moment.
  const Micros remaining = deadline - pc.clock().HostNow();
  if (remaining > 0) Yield(static_cast<double>(remaining) / 1000);
}

bool WebHost::Yield(double ms) {
  // The PC's real clock is the page's: performance.now(), as here.
  const bool woken = kestrane_web_wait(emscripten_get_now() + ms) != 0;
  lastYield_ = emscripten_get_now();
  return woken;
}

bool WebHost::KeepFiles() { return kestrane_web_keep_files() != 0; }

void WebHost::UnsavedWork(bool unsaved) { kestrane_web_unsaved(unsaved ? 1 : 0); }

void WebHost::HandleEvents(Pc& pc) {
  char code[32];
  char text[16];
  for (;;) {
    const int event = kestrane_web_event(code, sizeof code, text, sizeof text);
    if (event == kNone) return;
    const KeyCode key = KeyByDomCode(code);
    switch (event) {
      case kTypedPress:
        // No text is a dead key's, or a key that types nothing.
        pc.KeyDown(key, text[0] == 0 ? LayoutText{LayoutText::Kind::kNothing, 0}
                                     : LayoutText{LayoutText::Kind::kChar, FirstChar(text)});
        break;
      case kPlainPress:
        pc.KeyDown(key);
        break;
      case kRelease:
        pc.KeyUp(key);
        break;
      case kScreenshot:
        SaveNumberedScreenshot(pc);
        break;
      case kFocusLost:
        // After a quit request the PC holds ESC on purpose and keeps it.
        pc.ReleaseHeldKeys();
        break;
      case kText:
        pc.TypeText(FirstChar(text));
        break;
      case kClosing:
        // As the window's close: the battle under way ends and is booked.
        pc.RequestQuit();
        break;
      default:
        break;
    }
  }
}

void WebHost::SaveNumberedScreenshot(Pc& pc) {
  char name[32];
  std::snprintf(name, sizeof name, "/tmp/kestrane-%03d.png", ++screenshots_ % 1000);
  if (!SaveScreenshot(pc, name)) {
    pc.Report(std::string("screenshot: cannot write ") + name);
    return;
  }
  kestrane_web_download(name);
}

void WebHost::Present(Pc& pc, bool force) {
  const double now = emscripten_get_now();
  if (!force && (now - lastPresent_) * 1000 < kPresentPeriod) return;
  lastPresent_ = now;
  // Only a picture that differs from the one shown goes to the page.
  if (!picture_.Update(pc.video(), pc.Now()) && !presented_.empty()) return;
  const auto& frame = picture_.frame();
  if (frame == presented_) return;
  presented_ = frame;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    rgba_[4 * i] = static_cast<std::uint8_t>(frame[i] >> 16);
    rgba_[4 * i + 1] = static_cast<std::uint8_t>(frame[i] >> 8);
    rgba_[4 * i + 2] = static_cast<std::uint8_t>(frame[i]);
    rgba_[4 * i + 3] = 0xFF;
  }
  kestrane_web_present(rgba_.data());
}

void WebHost::FeedAudio(Pc& pc) {
  if (!pcm_) return;
  const Micros upTo = pc.Now() - kSoundLag;
  if (upTo <= audioRendered_) return;
  samples_.clear();
  pcm_->Render(upTo, samples_, QueueRoom(audioRate_));
  audioRendered_ = upTo;
  // Before the player's first key or click the browser plays nothing, and
  // nothing is kept.
  const int queued = kestrane_web_audio_queued();
  if (queued < 0) return;
  const std::size_t keep =
      SamplesToQueue(samples_.size(), static_cast<std::size_t>(queued), audioRate_);
  if (keep == 0) return;
  kestrane_web_play(samples_.data() + (samples_.size() - keep), static_cast<int>(keep));
}

// In the browser the page is the window.
std::unique_ptr<Host> OpenWindow(Pc& pc, Options::Scale, std::string&) {
  return std::make_unique<WebHost>(pc);
}

}  // namespace kestrane

// The page's test hook: the text screen as a script's dump-text gives it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrane_web_dump_text() {
  kestrane::g_dump = kestrane::g_pc ? kestrane::DumpText(*kestrane::g_pc) : std::string();
  return kestrane::g_dump.c_str();
}
