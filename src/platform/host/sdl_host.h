#pragma once
// The SDL2 host: one resizable window showing the PC's screen at 4:3, the
// keys by physical position, and the speaker through SDL audio.
//
// Each key press is paired with the text SDL's text input gives for it (the
// event right after it), so the BIOS can queue the player's layout's
// character in CP437; Ctrl and Alt combinations keep the US table's words.
// Right Alt is AltGr where it brings a character the key alone does not type
// (SDL on X11 reports AltGr as Right Alt), else it is Alt.
// Text with no key press before it (a composed character) is typed alone.
//
// The picture is scaled sharply: a whole-number pre-scale with nearest pixels
// into an intermediate texture, at least the window's size, then a linear
// filter down to the window, letterboxed at 4:3, so every edge blends over one
// pixel at most; or (--scale=whole) whole-number multiples of the pixels
// only, with black borders. F11 or Alt+Enter toggles full
// screen and F12 saves kestrane-NNN.png in the desktop's pictures directory
// (else the home directory), said on standard error and for a few seconds in
// the window's title; these keys never reach the PC. SDL's own key repeats are dropped (the PC's
// keyboard repeats by itself), and every held key is released when the window loses the focus.
// Closing the window asks the program to quit in order.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/host/window.h"
#include "platform/keyboard.h"
#include "platform/options.h"
#include "platform/speaker_pcm.h"

namespace kestrane {

// How many times a source pixel the picture is, across and down.
struct PictureScale {
  int x;
  int y;
  bool operator==(const PictureScale&) const = default;
};

// The fit picture's pre-scale for a `width` x `height` picture: the least
// whole factors that reach it, so the filter to the window only shrinks.
constexpr PictureScale PrescaleFor(int width, int height) {
  const auto up = [](int size, int source) { return std::max(1, (size + source - 1) / source); };
  return {up(width, kDisplayWidth), up(height, kDisplayHeight)};
}

// --scale=whole: the largest whole factors that fit a `width` x `height`
// window with the rows as near 2.4 times the columns (the monitor's 4:3) as
// whole numbers come; 1 x 2 (640x400) in a window smaller than that.
constexpr PictureScale WholeScale(int width, int height) {
  const auto rows = [](int across) { return (24 * across + 5) / 10; };  // 2.4 x, rounded
  int across = 1;
  while (kDisplayWidth * (across + 1) <= width && kDisplayHeight * rows(across + 1) <= height)
    ++across;
  return {across, rows(across)};
}

class SdlHost final : public Host {
 public:
  // The audio device's rate.
  static constexpr int kAudioRate = 48000;
  // The picture is presented at most this often (real time).
  static constexpr std::uint32_t kPresentMillis = 16;
  static constexpr const char* kTitle = "Kestrane";
  // A note in the window's title (a screenshot saved) shows this long.
  static constexpr std::uint32_t kTitleNoteMillis = 5000;
  // F12 numbers its files kestrane-001.png up to this.
  static constexpr int kMaxScreenshots = 999;

  // Opens the window on `pc`'s screen and, if there is one, the audio device
  // (without one the program runs silent). Null, with `error` set, when SDL's
  // video cannot start or the window cannot be made. Without a display SDL
  // settles for a driver that shows nothing, and nobody could press a key: that
  // too fails, with kNoDisplay, unless SDL_VIDEODRIVER chose the driver. The
  // host registers a speaker listener on `pc`, which must outlive the host.
  static std::unique_ptr<SdlHost> Create(Pc& pc, std::string& error,
                                         Options::Scale scale = Options::Scale::Fit);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void Pump(Pc& pc) override;
  void Wait(Pc& pc, Micros deadline, std::span<const int> handles) override;
  bool ShowsScreen() const override { return true; }

  bool fullscreen() const;
  SDL_Window* window() const { return window_; }
  // The picture as last presented: kDisplayPixels pixels of 0xRRGGBB.
  const std::vector<std::uint32_t>& presented() const { return presented_; }

 private:
  SdlHost(Pc& pc, Options::Scale scale);
  bool Open(std::string& error);
  void OpenAudio();
  // Handles every waiting event.
  void HandleEvents(Pc& pc);
  void HandleKey(Pc& pc, const SDL_KeyboardEvent& key);
  // Hands the waiting key press to the PC with `text`, the text that
  // followed it; text without a waiting press is typed on its own.
  void FinishPress(Pc& pc, std::string_view text);
  // An event that is the program's (a key, a close) waits to be handled.
  bool InputWaiting();
  void ToggleFullscreen();
  // F12: the next free kestrane-NNN.png in the screenshot directory.
  void SaveNumberedScreenshot(Pc& pc);
  // Shows `note` after the title for kTitleNoteMillis.
  void ShowInTitle(const std::string& note);
  // At most every kPresentMillis (`force`: now, and drawn even if unchanged).
  void Present(Pc& pc, bool force);
  // Draws the picture when it changed or the window needs it (`force`: always).
  void ShowPicture(Pc& pc, bool force);
  void FeedAudio(Pc& pc);

  Pc& pc_;
  Options::Scale scale_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;     // 640x200, the adapter's picture
  SDL_Texture* prescaled_ = nullptr;  // whole-number multiple of it
  int prescaleX_ = 0, prescaleY_ = 0;
  DisplayPicture picture_;
  std::vector<std::uint32_t> presented_;
  bool dirty_ = true;           // the window needs drawing again
  bool eventsChecked_ = false;  // a wait found no events just now
  std::uint32_t lastPresent_ = 0;
  bool titleNoted_ = false;  // the title shows a note until titleNoteUntil_
  std::uint32_t titleNoteUntil_ = 0;

  // Keys whose press was taken by the host, so their release is taken too.
  std::array<bool, SDL_NUM_SCANCODES> hostKeys_{};
  // A key press waiting for the event after it, which may be its text.
  struct Press {
    enum class Kind {
      kTyping,       // no modifier but Shift: its text is typed
      kCombination,  // Ctrl, Left Alt, or an SDL repeat: the US table's word
      kAltGr,        // Right Alt, which is AltGr on many layouts: see Types
    };
    KeyCode code;  // 0: no key for the PC (one it lacks, or an SDL repeat)
    Kind kind;
    SDL_Keycode own;  // what the key types unmodified in the layout
    // Whether `text`, what followed the press, is typed: with AltGr, only a
    // character other than the key's own (Right Alt+Q brings "q" on US).
    bool Types(std::string_view text) const;
  };
  std::optional<Press> press_;

  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<SpeakerPcm> pcm_;
  std::vector<std::int16_t> samples_;
  Micros audioRendered_ = 0;
};

}  // namespace kestrane
