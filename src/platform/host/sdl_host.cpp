#include "platform/host/sdl_host.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/cp437.h"
#include "platform/host/keymap.h"
#include "platform/host/window.h"
#include "platform/pc.h"
#include "platform/png.h"

// Under LeakSanitizer: libdbus, opened by SDL's video on a desktop, keeps
// buffers it never frees. The program cannot free them, so they must not turn
// a clean exit into a failed one.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kestrane {

namespace {

constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;
// The longest slice of a wait while serial lines are open: SDL cannot wait
// for descriptors, so they are looked at between slices.
constexpr Micros kHandleSlice = 5000;

bool AnyReadable(std::span<const int> handles) {
  std::vector<pollfd> fds;
  for (const int h : handles) fds.push_back({h, POLLIN, 0});
  return ::poll(fds.data(), fds.size(), 0) > 0;
}

// The largest whole multiple of 640x480 that fits well inside the desktop.
void DefaultWindowSize(int& width, int& height) {
  int scale = 1;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    while (kScaledWidth * (scale + 1) <= mode.w * 9 / 10 &&
           kScaledHeight * (scale + 1) <= mode.h * 9 / 10) {
      ++scale;
    }
  }
  width = kScaledWidth * scale;
  height = kScaledHeight * scale;
}

// Whether SDL's video driver shows its windows to anybody.
bool HasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string_view(driver) != "offscreen" && std::string_view(driver) != "dummy";
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create(Pc& pc, std::string& error) {
  std::unique_ptr<SdlHost> host(new SdlHost(pc));
  if (!host->Open(error)) return nullptr;
  return host;
}

SdlHost::SdlHost(Pc& pc) : pc_(pc), presented_(kDisplayPixels) {}

bool SdlHost::Open(std::string& error) {
  // The program handles SIGINT and SIGTERM itself, as an orderly quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool onPurpose = chosen && *chosen;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = onPurpose ? SDL_GetError() : kNoDisplay;
    return false;
  }
  videoStarted_ = true;
  if (!onPurpose && !HasDisplay()) {
    error = kNoDisplay;
    return false;
  }
  int width = 0, height = 0;
  DefaultWindowSize(width, height);
  window_ = SDL_CreateWindow("Kestrane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
  SDL_StartTextInput();
  // No vsync: presenting must never hold up the PC's single thread.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              kDisplayWidth, kDisplayHeight);
  if (!screen_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  // On the virtual clock time runs far ahead of the wall clock: no sound.
  if (!pc_.clock().IsVirtual()) OpenAudio();
  Present(pc_, true);
  return true;
}

void SdlHost::OpenAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    pc_.Report(std::string("no sound: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) {
    pc_.Report(std::string("no sound: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  pcm_ = std::make_unique<SpeakerPcm>(kAudioRate);
  pc_.speaker().AddListener(pcm_.get());
  audioRendered_ = pc_.Now() - kSoundLag;
  SDL_PauseAudioDevice(audio_, 0);
}

SdlHost::~SdlHost() {
  if (audio_ != 0) {
    pc_.speaker().RemoveListener(pcm_.get());
    SDL_CloseAudioDevice(audio_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last user of SDL also lets go of what SDL keeps beside its parts.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool SdlHost::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlHost::Pump(Pc& pc) {
  // A wait that just timed out has looked for events already.
  if (!eventsChecked_) HandleEvents(pc);
  eventsChecked_ = false;
  FeedAudio(pc);
  Present(pc, false);
}

void SdlHost::Wait(Pc& pc, Micros deadline, std::span<const int> handles) {
  bool waited = false;
  for (;;) {
    const Micros remaining = deadline - pc.clock().Now();
    if (remaining <= 0) break;
    if (!handles.empty() && AnyReadable(handles)) return;
    const Micros slice = handles.empty() ? remaining : std::min(remaining, kHandleSlice);
    const int ms = static_cast<int>((slice + 999) / 1000);
    if (SDL_WaitEventTimeout(nullptr, ms) == 1) {
      HandleEvents(pc);
      return;
    }
    waited = true;
    if (handles.empty()) break;
  }
  eventsChecked_ = waited;
}

void SdlHost::HandleEvents(Pc& pc) {
  SDL_Event event;
  // Not SDL_PollEvent: it stops at a marker of an earlier pump and would
  // leave events queued behind it for the next turn.
  SDL_PumpEvents();
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (event.type == SDL_TEXTINPUT) {
      FinishPress(pc, event.text.text);
      continue;
    }
    // Any other event means the waiting press typed nothing (an input
    // method's preview of what it composes aside).
    if (event.type != SDL_TEXTEDITING) FinishPress(pc, {});
    switch (event.type) {
      case SDL_QUIT:
        pc.RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            pc.RequestQuit();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Whatever is held now is released where the PC cannot see it.
            // After a quit request the PC holds ESC on purpose: leave it.
            if (!pc.QuitRequested()) pc.keyboard().ReleaseAll(pc.Now());
            hostKeys_.fill(false);
            break;
          default:
            dirty_ = true;  // resized, exposed, restored: draw again
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(pc, event.key);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
        dirty_ = true;
        break;
      default:
        break;
    }
  }
  FinishPress(pc, {});
}

void SdlHost::HandleKey(Pc& pc, const SDL_KeyboardEvent& key) {
  const SDL_Scancode scancode = key.keysym.scancode;
  const auto index = static_cast<std::size_t>(scancode);
  if (index >= hostKeys_.size()) return;
  if (key.type == SDL_KEYUP) {
    if (hostKeys_[index]) {
      hostKeys_[index] = false;
      return;
    }
    if (const KeyCode code = SetOneCode(scancode)) pc.KeyUp(code);
    return;
  }
  if (key.repeat) {
    press_ = Press{0, false};  // the PC repeats by itself; SDL's repeated text goes too
    return;
  }
  const bool altEnter = scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0;
  if (scancode == SDL_SCANCODE_F11 || altEnter) {
    hostKeys_[index] = true;
    ToggleFullscreen();
    return;
  }
  if (scancode == SDL_SCANCODE_F12) {
    hostKeys_[index] = true;
    SaveNumberedScreenshot(pc);
    return;
  }
  // AltGr (KMOD_MODE) is no Alt here: it types the layout's characters.
  press_ = Press{SetOneCode(scancode), (key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0};
}

void SdlHost::FinishPress(Pc& pc, std::string_view text) {
  std::size_t pos = 0;
  if (press_) {
    const Press press = *press_;
    press_.reset();
    if (!press.typing) {
      if (press.code != 0) pc.KeyDown(press.code);
      return;
    }
    if (press.code != 0) {
      // The first character is the key's; no text at all is a dead key's.
      pc.KeyDown(press.code, text.empty() ? LayoutText{LayoutText::Kind::kNothing, 0}
                                          : LayoutText{LayoutText::Kind::kChar,
                                                       Cp437Code(NextUtf8(text, pos))});
    }
  }
  while (pos < text.size()) pc.TypeText(Cp437Code(NextUtf8(text, pos)));
}

void SdlHost::ToggleFullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

void SdlHost::SaveNumberedScreenshot(Pc& pc) {
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "kestrane-%03d.png", n);
    std::error_code ec;
    if (std::filesystem::exists(name, ec) || ec) continue;
    pc.Report(SaveScreenshot(pc, name) ? std::string("screenshot ") + name
                                       : std::string("screenshot: cannot write ") + name);
    return;
  }
  pc.Report("screenshot: kestrane-001.png to kestrane-999.png all exist");
}

void SdlHost::Present(Pc& pc, bool force) {
  const std::uint32_t now = SDL_GetTicks();
  if (!force && now - lastPresent_ < kPresentMillis) return;
  lastPresent_ = now;
  if (picture_.Update(pc.video(), pc.Now())) dirty_ = dirty_ || picture_.frame() != presented_;
  if (!force && !dirty_) return;

  int outWidth = 0, outHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight) != 0 || outWidth <= 0 ||
      outHeight <= 0)
    return;
  SDL_Rect target;
  if (outWidth * 3 > outHeight * 4) {
    target.h = outHeight;
    target.w = outHeight * 4 / 3;
  } else {
    target.w = outWidth;
    target.h = outWidth * 3 / 4;
  }
  target.x = (outWidth - target.w) / 2;
  target.y = (outHeight - target.h) / 2;

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  int scaleX = std::max(1, target.w / kDisplayWidth);
  int scaleY = std::max(1, target.h / kDisplayHeight);
  if (info.max_texture_width > 0)
    scaleX = std::clamp(scaleX, 1, info.max_texture_width / kDisplayWidth);
  if (info.max_texture_height > 0)
    scaleY = std::clamp(scaleY, 1, info.max_texture_height / kDisplayHeight);
  if (!prescaled_ || scaleX != prescaleX_ || scaleY != prescaleY_) {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                   kDisplayWidth * scaleX, kDisplayHeight * scaleY);
    if (!prescaled_) return;
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    prescaleX_ = scaleX;
    prescaleY_ = scaleY;
  }

  SDL_UpdateTexture(screen_, nullptr, picture_.frame().data(),
                    kDisplayWidth * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetRenderTarget(renderer_, prescaled_);
  SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  presented_ = picture_.frame();
  dirty_ = false;
}

void SdlHost::FeedAudio(Pc& pc) {
  if (audio_ == 0) return;
  const Micros upTo = pc.Now() - kSoundLag;
  if (upTo <= audioRendered_) return;
  samples_.clear();
  pcm_->Render(upTo, samples_);
  audioRendered_ = upTo;
  const std::size_t queued = SDL_GetQueuedAudioSize(audio_) / sizeof(std::int16_t);
  const std::size_t keep = SamplesToQueue(samples_.size(), queued, kAudioRate);
  if (keep == 0) return;
  SDL_QueueAudio(audio_, samples_.data() + (samples_.size() - keep),
                 static_cast<std::uint32_t>(keep * sizeof(std::int16_t)));
}

std::unique_ptr<Host> OpenWindow(Pc& pc, std::string& error) { return SdlHost::Create(pc, error); }

}  // namespace kestrane
