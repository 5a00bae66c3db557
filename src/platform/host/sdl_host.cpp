#include "platform/host/sdl_host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/host/keymap.h"
#include "platform/host/ship_icon_pixels.h"
#include "platform/host/window.h"
#include "platform/pc.h"
#include "platform/png.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Under LeakSanitizer: libdbus, opened by SDL's video on a desktop, keeps
// buffers it never frees, and libX11 a few bytes of a window's title text.
// The program cannot free them, so they must not turn a clean exit into a
// failed one.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): LeakSanitizer's name
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\n";
}

namespace kestrane {

namespace {

constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;
// The longest slice of a wait while serial lines are open: SDL cannot wait
// for descriptors, so they are looked at between slices.
constexpr Micros kHandleSlice = 5000;
// SDL's wait sleeps through a signal (it waits again when one interrupts
// it): a long wait looks for a quit signal this often.
constexpr Micros kSignalSlice = 250000;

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

// Upper-case letters of ASCII and Latin-1 to their lower case, as SDL's key
// codes name letter keys; anything else unchanged.
char32_t LowerLatin(char32_t ch) {
  const bool upper = (ch >= U'A' && ch <= U'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7);
  return upper ? ch + 0x20 : ch;
}

// A `width` x `height` rectangle in the middle of the window.
SDL_Rect Centred(int windowWidth, int windowHeight, int width, int height) {
  return SDL_Rect{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// Whether SDL's video driver shows its windows to anybody.
bool HasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string_view(driver) != "offscreen" && std::string_view(driver) != "dummy";
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create(Pc& pc, std::string& error, Options::Scale scale) {
  std::unique_ptr<SdlHost> host(new SdlHost(pc, scale));
  if (!host->Open(error)) return nullptr;
  return host;
}

SdlHost::SdlHost(Pc& pc, Options::Scale scale)
    : pc_(pc), scale_(scale), presented_(kDisplayPixels) {}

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
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
  // The ship the desktop shows for the program, in the taskbar too.
  static_assert(sizeof kShipIcon == 4 * kShipIconSize * kShipIconSize);
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint8_t*>(kShipIcon), kShipIconSize, kShipIconSize, 32, 4 * kShipIconSize,
          SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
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
#if defined(__SANITIZE_ADDRESS__)
  // The leak check runs now, once, instead of at exit: the drivers SDL loads
  // (the desktop's GL among them) leak as they are unloaded, and once
  // unloaded their blocks can be neither named nor suppressed. What the
  // program itself leaks is as unreachable now as it would be at exit.
  __lsan_do_leak_check();
#endif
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
  if (titleNoted_ && static_cast<std::int32_t>(SDL_GetTicks() - titleNoteUntil_) >= 0) {
    SDL_SetWindowTitle(window_, kTitle);
    titleNoted_ = false;
  }
  FeedAudio(pc);
  Present(pc, false);
}

void SdlHost::Wait(Pc& pc, Micros deadline, std::span<const int> handles) {
  // Before a sleep longer than the pictures' pace, the window shows what was
  // drawn (however recent the last picture), and a blinking picture ends the
  // sleep at its next phase.
  if (deadline - pc.clock().HostNow() > Micros{kPresentMillis} * 1000) {
    ShowPicture(pc, false);
    if (const Micros blink = picture_.NextChange(); blink >= 0)
      deadline = std::min(deadline, blink);
  }
  eventsChecked_ = false;
  const int signals = QuitSignals();
  bool waited = false;
  for (;;) {
    const Micros remaining = deadline - pc.clock().HostNow();
    if (remaining <= 0 || QuitSignals() != signals || pc.QuitSignalWaiting()) break;
    if (!handles.empty() && AnyReadable(handles)) return;
    const Micros slice = std::min(remaining, handles.empty() ? kSignalSlice : kHandleSlice);
    const int ms = static_cast<int>((slice + 999) / 1000);
    if (SDL_WaitEventTimeout(nullptr, ms) == 1) {
      // Input is taken at the poll point after the wait, once PC time has
      // moved to this moment; what is the host's own (the mouse, a redraw)
      // is done here and does not wake the program.
      if (InputWaiting()) return;
      HandleEvents(pc);
      ShowPicture(pc, false);  // a redraw asked for cannot wait for the next wake
      continue;
    }
    waited = true;
  }
  eventsChecked_ = waited;
}

bool SdlHost::InputWaiting() {
  SDL_PumpEvents();
  std::array<SDL_Event, 64> events{};
  const int n = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT,
                               SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < n; ++i) {
    const SDL_Event& event = events[static_cast<std::size_t>(i)];
    // SDL's repeats, and the text they bring, are not the PC's.
    if (event.type == SDL_KEYDOWN && event.key.repeat) {
      if (i + 1 < n && events[static_cast<std::size_t>(i) + 1].type == SDL_TEXTINPUT) ++i;
      continue;
    }
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
      case SDL_QUIT:
        return true;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE ||
            event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          return true;
        break;
      default:
        break;
    }
  }
  // More than were looked at: the poll point sorts them out.
  return n == static_cast<int>(events.size());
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
            // Whatever is held now is released where the PC cannot see it
            // (after a quit request the PC holds ESC on purpose and keeps it).
            pc.ReleaseHeldKeys();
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
    // The PC repeats by itself; SDL's repeated text goes too.
    press_ = Press{0, Press::Kind::kCombination, SDLK_UNKNOWN};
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
  // SDL on X11 reports AltGr as Right Alt, elsewhere as KMOD_MODE (Windows
  // adds Left Ctrl): whether it typed is known only from the text it brings.
  const Uint16 mod = key.keysym.mod;
  const Press::Kind kind = (mod & (KMOD_RALT | KMOD_MODE)) != 0 && (mod & KMOD_LALT) == 0
                               ? Press::Kind::kAltGr
                           : (mod & (KMOD_CTRL | KMOD_ALT)) != 0 ? Press::Kind::kCombination
                                                                 : Press::Kind::kTyping;
  press_ = Press{SetOneCode(scancode), kind, key.keysym.sym};
}

bool SdlHost::Press::Types(std::string_view text) const {
  switch (kind) {
    case Kind::kTyping:
      return true;
    case Kind::kCombination:
      return false;
    case Kind::kAltGr:
      break;
  }
  // The key's own character (Alt+Q brings "q" on most layouts) is Alt's.
  std::size_t pos = 0;
  if (text.empty()) return false;
  const char32_t ch = NextUtf8(text, pos);
  return ch != static_cast<char32_t>(own) && LowerLatin(ch) != static_cast<char32_t>(own);
}

void SdlHost::FinishPress(Pc& pc, std::string_view text) {
  std::size_t pos = 0;
  if (press_) {
    const Press press = *press_;
    press_.reset();
    if (!press.Types(text)) {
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
  const std::string dir = ScreenshotDirectory();
  std::string path;
  for (int n = 1; n <= kMaxScreenshots; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "kestrane-%03d.png", n);
    path = dir.empty() ? std::filesystem::absolute(name).string() : dir + "/" + name;
    // Created exclusively: whatever is at the name already is skipped.
    if (SaveScreenshot(pc, path, PngFile::New)) {
      pc.Report("kestrane: screenshot saved as " + path);
      ShowInTitle("screenshot saved as " + path);
      return;
    }
    if (errno != EEXIST) break;
  }
  const std::string why = errno == EEXIST
                              ? "all " + std::to_string(kMaxScreenshots) + " names are taken"
                              : std::strerror(errno);
  pc.Report("kestrane: screenshot: cannot write " + path + ": " + why);
  ShowInTitle("screenshot not saved: " + why);
}

void SdlHost::ShowInTitle(const std::string& note) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " \u2014 " + note).c_str());
  titleNoteUntil_ = SDL_GetTicks() + kTitleNoteMillis;
  titleNoted_ = true;
}

void SdlHost::Present(Pc& pc, bool force) {
  const std::uint32_t now = SDL_GetTicks();
  if (!force && now - lastPresent_ < kPresentMillis) return;
  lastPresent_ = now;
  ShowPicture(pc, force);
}

void SdlHost::ShowPicture(Pc& pc, bool force) {
  if (picture_.Update(pc.video(), pc.Now())) dirty_ = dirty_ || picture_.frame() != presented_;
  if (!force && !dirty_) return;

  int outWidth = 0, outHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight) != 0 || outWidth <= 0 ||
      outHeight <= 0)
    return;
  SDL_UpdateTexture(screen_, nullptr, picture_.frame().data(),
                    kDisplayWidth * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (scale_ == Options::Scale::Whole) {
    // Nearest pixels straight to the window: every pixel a block of whole
    // pixels, black around.
    const PictureScale whole = WholeScale(outWidth, outHeight);
    const SDL_Rect target =
        Centred(outWidth, outHeight, kDisplayWidth * whole.x, kDisplayHeight * whole.y);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, screen_, nullptr, &target);
  } else {
    const SDL_Rect target = outWidth * 3 > outHeight * 4
                                ? Centred(outWidth, outHeight, outHeight * 4 / 3, outHeight)
                                : Centred(outWidth, outHeight, outWidth, outWidth * 3 / 4);
    // Up by whole factors with nearest pixels to at least the window's size,
    // then down with a linear filter: each edge blends over one pixel at most.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    PictureScale up = PrescaleFor(target.w, target.h);
    if (info.max_texture_width > 0)
      up.x = std::clamp(up.x, 1, info.max_texture_width / kDisplayWidth);
    if (info.max_texture_height > 0)
      up.y = std::clamp(up.y, 1, info.max_texture_height / kDisplayHeight);
    if (!prescaled_ || up.x != prescaleX_ || up.y != prescaleY_) {
      if (prescaled_) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                     kDisplayWidth * up.x, kDisplayHeight * up.y);
      if (!prescaled_) return;
      SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaleX_ = up.x;
      prescaleY_ = up.y;
    }
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
  presented_ = picture_.frame();
  dirty_ = false;
}

void SdlHost::FeedAudio(Pc& pc) {
  if (audio_ == 0) return;
  const Micros upTo = pc.Now() - kSoundLag;
  if (upTo <= audioRendered_) return;
  samples_.clear();
  pcm_->Render(upTo, samples_, QueueRoom(kAudioRate));
  audioRendered_ = upTo;
  const std::size_t queued = SDL_GetQueuedAudioSize(audio_) / sizeof(std::int16_t);
  const std::size_t keep = SamplesToQueue(samples_.size(), queued, kAudioRate);
  if (keep == 0) return;
  SDL_QueueAudio(audio_, samples_.data() + (samples_.size() - keep),
                 static_cast<std::uint32_t>(keep * sizeof(std::int16_t)));
}

std::unique_ptr<Host> OpenWindow(Pc& pc, Options::Scale scale, std::string& error) {
  return SdlHost::Create(pc, error, scale);
}

}  // namespace kestrane
