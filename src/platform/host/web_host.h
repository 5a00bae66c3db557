#pragma once
// The browser host: the PC's screen on the page's canvas at 4:3, the keys by
// physical position (KeyboardEvent.code), the speaker through Web Audio and
// the files in the browser's storage. Its JavaScript half is
// web/kestrane_lib.js.
//
// The game's waiting loops run unchanged: Wait is where the program yields
// to the browser (through ASYNCIFY), and Pump yields too when the program has
// not waited for a while, so the page never freezes. Each key press carries
// the character the player's layout typed into the page's hidden text field
// (dead keys, compose and input methods included); text with no key press of
// its own is typed alone, and Ctrl and Alt combinations keep the US table's
// words. F11 and the page's button toggle
// full screen, F12 offers a PNG of the screen as a download; these keys never
// reach the PC. The browser's own key repeats are dropped, and every held key
// is released when the page loses the focus. The sound starts with the
// player's first key or click, as browsers require.
//
// While a battle is under way the page asks before it is left; left anyway,
// the battle ends as the window's close ends it, booked before the page
// goes. In full screen the page locks the keyboard, so ESC and the keys a
// browser keeps for itself reach the game (a held ESC leaves full screen).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/speaker_pcm.h"

namespace kestrane {

class WebHost final : public Host {
 public:
  // The picture is presented at most this often (real time).
  static constexpr Micros kPresentPeriod = 16000;
  // Pump gives the browser its turn when the program has not waited for
  // this long.
  static constexpr Micros kLongestBusy = 50000;

  // Starts on the page's canvas. The host registers a speaker listener on
  // `pc`, which must outlive it.
  explicit WebHost(Pc& pc);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void Pump(Pc& pc) override;
  void Wait(Pc& pc, Micros deadline, std::span<const int> handles) override;
  bool KeepFiles() override;
  bool EndsWithoutExit() const override { return true; }
  void UnsavedWork(bool unsaved) override;

 private:
  void HandleEvents(Pc& pc);
  void Present(Pc& pc, bool force);
  void FeedAudio(Pc& pc);
  void SaveNumberedScreenshot(Pc& pc);
  // Yields to the browser for up to `ms` milliseconds; true when an event
  // or a socket woke it.
  bool Yield(double ms);

  Pc& pc_;
  DisplayPicture picture_;
  std::vector<std::uint32_t> presented_;  // empty until the first picture
  std::vector<std::uint8_t> rgba_;
  double lastPresent_ = 0;  // milliseconds of the page's clock
  double lastYield_ = 0;
  int screenshots_ = 0;

  std::unique_ptr<SpeakerPcm> pcm_;
  std::vector<std::int16_t> samples_;
  int audioRate_ = 0;
  Micros audioRendered_ = 0;
};

}  // namespace kestrane
