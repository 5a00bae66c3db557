// The SDL host: its key map, and a real window under Xvfb.
#include "platform/host/sdl_host.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/x_capture.h"
#include "platform/host/keymap.h"
#include "platform/key_names.h"
#include "platform/pc.h"
#include "support/scratch.h"
#include "support/xvfb.h"

namespace kestrane {
namespace {

// ---------------------------------------------------------------- key map

TEST(KeyMap, PhysicalKeysGiveTheirSetOneCodes) {
  struct Case {
    SDL_Scancode scancode;
    KeyCode code;
  };
  constexpr Case kCases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_SCROLLLOCK, 0x46},
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      // Grey keys: the same make code as their keypad twin, after 0xE0.
      {SDL_SCANCODE_KP_ENTER, 0xE01C},
      {SDL_SCANCODE_RCTRL, 0xE01D},
      {SDL_SCANCODE_KP_DIVIDE, 0xE035},
      {SDL_SCANCODE_PRINTSCREEN, 0xE037},
      {SDL_SCANCODE_RALT, 0xE038},
      {SDL_SCANCODE_HOME, 0xE047},
      {SDL_SCANCODE_UP, 0xE048},
      {SDL_SCANCODE_PAGEUP, 0xE049},
      {SDL_SCANCODE_LEFT, 0xE04B},
      {SDL_SCANCODE_RIGHT, 0xE04D},
      {SDL_SCANCODE_END, 0xE04F},
      {SDL_SCANCODE_DOWN, 0xE050},
      {SDL_SCANCODE_PAGEDOWN, 0xE051},
      {SDL_SCANCODE_INSERT, 0xE052},
      {SDL_SCANCODE_DELETE, 0xE053},
      // Keys a 101-key PC keyboard does not have.
      {SDL_SCANCODE_PAUSE, 0},
      {SDL_SCANCODE_LGUI, 0},
      {SDL_SCANCODE_F13, 0},
      {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SetOneCode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
  }
}

// Every key a script can name, the window can press, and no two keys of the
// window share a code (but the two spellings of the backslash key).
TEST(KeyMap, CoversTheScriptKeysOnce) {
  std::map<KeyCode, int> keys;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    if (const KeyCode code = SetOneCode(static_cast<SDL_Scancode>(s))) ++keys[code];
  }
  for (const NamedKey& named : kNamedKeys) EXPECT_EQ(keys.count(named.code), 1u) << named.name;
  for (const auto& [code, count] : keys) EXPECT_EQ(count, code == 0x2B ? 2 : 1) << std::hex << code;
}

// ---------------------------------------------------------------- the window

// A display for the window tests: an Xvfb of their own where it is installed
// (its keymap may be changed then), else the session's.
class XDisplay {
 public:
  static XDisplay& Get() {
    static XDisplay display;
    return display;
  }
  bool ready() const { return ready_; }
  const std::string& reason() const { return reason_; }
  // Whether the server is this program's own, so its keymap may be changed.
  bool own() const { return server_ && !server_->display().empty(); }

 private:
  XDisplay() {
    const char* d = std::getenv("DISPLAY");
    if (test::Xvfb::Installed() || !d || !*d) {
      server_ = std::make_unique<test::Xvfb>();
      if (server_->display().empty()) {
        reason_ = server_->reason();
        return;
      }
      ::setenv("DISPLAY", server_->display().c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    Connect();
  }

  // SDL's video stays up for the whole test program, as it does for the
  // game: taking X down and up again between tests leaks inside the X and
  // D-Bus libraries, not here.
  void Connect() {
    // The X input method composes by the locale's table: a UTF-8 one.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      reason_ = std::string("no usable display: ") + SDL_GetError();
      return;
    }
    ready_ = true;
  }

  std::unique_ptr<test::Xvfb> server_;
  bool ready_ = false;
  std::string reason_;
};

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XDisplay::Get().ready()) GTEST_SKIP() << XDisplay::Get().reason();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // What a test writes goes to its own directory.
    scratch.MakeCurrent();
  }
  void TearDown() override { host.reset(); }

  // A PC with its window; the PC outlives the host (TearDown).
  Pc& Open(Clock::Kind clock, void (*prepare)(Pc&) = nullptr) {
    pc_ = std::make_unique<Pc>(clock, 12 * 3600);
    if (prepare) prepare(*pc_);
    std::string error;
    host = SdlHost::Create(*pc_, error);
    EXPECT_TRUE(host) << error;
    // Let the window appear and its first events (focus, exposure) pass.
    for (int i = 0; host && i < 10; ++i) {
      host->Pump(*pc_);
      SDL_Delay(10);
    }
    return *pc_;
  }

  static void Push(Uint32 type, SDL_Scancode scancode, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);  // the US layout's
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
  }
  static void PushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
  }

  test::ScratchDir scratch;
  std::unique_ptr<Pc> pc_;
  std::unique_ptr<SdlHost> host;
};

bool ReadRgbPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  width = static_cast<int>(png.width);
  height = static_cast<int>(png.height);
  rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(SdlWindow, ShowsTheTextScreenAndSavesItWithF12) {
  Pc& pc = Open(Clock::Kind::Virtual, [](Pc& p) {
    p.SetVideoMode(Video::kTextMode);
    const std::string text = "KESTRANE \xC9\xCD\xBB";
    for (std::size_t i = 0; i < text.size(); ++i) {
      p.Poke(i * 2, static_cast<std::uint8_t>(text[i]));
      p.Poke(i * 2 + 1, 0x1E);
    }
  });
  ASSERT_TRUE(host);
  std::vector<std::uint32_t> expected(kDisplayPixels);
  RenderDisplay(pc.video(), pc.Now(), std::span<std::uint32_t, kDisplayPixels>(expected));
  EXPECT_EQ(host->presented(), expected);

  // F12 saves into the desktop's pictures directory.
  const std::filesystem::path& home = scratch.path();
  const std::filesystem::path pictures = home / "Bilder";
  std::filesystem::create_directories(pictures);
  std::filesystem::create_directories(home / "config");
  { std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"; }
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  Push(SDL_KEYDOWN, SDL_SCANCODE_F12);
  Push(SDL_KEYUP, SDL_SCANCODE_F12);
  host->Pump(pc);
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(ReadRgbPng(pictures / "kestrane-001.png", width, height, rgb));
  EXPECT_EQ(width, kScaledWidth);
  EXPECT_EQ(height, kScaledHeight);
  // The K's top left pixel: yellow on blue.
  const auto pixel = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  };
  EXPECT_EQ(pixel(0, 0), kCgaPalette[14]);
  EXPECT_EQ(pixel(7, 0), kCgaPalette[1]);
  // The window's title names the file for a few seconds.
  const std::string full = (pictures / "kestrane-001.png").string();
  EXPECT_EQ(SDL_GetWindowTitle(host->window()), "Kestrane \u2014 screenshot saved as " + full);
  // The next screenshot takes the next free name: whatever is at a name is
  // left alone, a dangling link above all (nothing is written through it).
  const std::filesystem::path target = home / "planted.png";
  std::filesystem::create_symlink(target, pictures / "kestrane-002.png");
  std::filesystem::create_directory(pictures / "kestrane-003.png");
  Push(SDL_KEYDOWN, SDL_SCANCODE_F12);
  host->Pump(pc);
  EXPECT_TRUE(std::filesystem::is_regular_file(pictures / "kestrane-004.png"));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(pictures / "kestrane-002.png"));
  EXPECT_FALSE(pc.keyboard().IsHeld(0x58));
  EXPECT_FALSE(pc.keyboard().IrqPending());
  // Without a pictures directory: the home directory.
  std::filesystem::remove_all(pictures);
  Push(SDL_KEYUP, SDL_SCANCODE_F12);
  Push(SDL_KEYDOWN, SDL_SCANCODE_F12);
  host->Pump(pc);
  EXPECT_TRUE(std::filesystem::is_regular_file(home / "kestrane-001.png"));
  // The title's note goes after a few seconds.
  SDL_Delay(SdlHost::kTitleNoteMillis + 100);
  host->Pump(pc);
  EXPECT_STREQ(SDL_GetWindowTitle(host->window()), "Kestrane");
}

// ---------------------------------------------------------------- the picture

// A two-colour picture as a battle's: at the top left bars eight pixels wide
// above bars four rows high, one-pixel columns (the cockpit's lettering at
// its finest) at the top right, one-pixel rows and a diagonal below.
void DrawTwoColourPicture(Pc& pc) {
  pc.SetVideoMode(Video::kGraphicsMode);
  const auto set = [&pc](int x, int y) {
    const std::size_t at = (y & 1) * 0x2000 + (y / 2) * 80 + x / 8;
    pc.Poke(at, static_cast<std::uint8_t>(pc.Peek(at) | (0x80 >> (x % 8))));
  };
  for (int y = 0; y < kDisplayHeight; ++y) {
    for (int x = 0; x < kDisplayWidth; ++x) {
      const bool lit = y < 50    ? (x < 320 ? x / 8 % 2 == 0 : x % 2 == 0)
                       : y < 100 ? (x < 320 ? y / 4 % 2 == 0 : x % 2 == 0)
                       : x < 320 ? y % 2 == 0
                                 : (x - y) % 40 == 0;
      if (lit) set(x, y);
    }
  }
}

class SdlPicture : public SdlWindow {
 protected:
  // The window at `width` x `height`, its picture presented and read back.
  Capture Show(int width, int height) {
    // All of it on the screen: X reads back only what is there.
    SDL_SetWindowPosition(host->window(), 0, 0);
    SDL_SetWindowSize(host->window(), width, height);
    Capture capture;
    for (int i = 0; i < 50 && (capture.width != width || capture.height != height); ++i) {
      for (int j = 0; j < 5; ++j) {
        host->Pump(*pc_);
        SDL_Delay(SdlHost::kPresentMillis + 2);
      }
      EXPECT_TRUE(CaptureWindow(host->window(), capture));
    }
    return capture;
  }
};

bool Pure(std::uint32_t pixel) { return pixel == kCgaPalette[0] || pixel == kCgaPalette[15]; }

// The longest run of blended pixels along the rows (across) or the columns
// (down) of `area`.
int LongestBlend(const Capture& c, const SDL_Rect& area, bool across) {
  int longest = 0;
  const int lines = across ? area.h : area.w, length = across ? area.w : area.h;
  for (int line = 0; line < lines; ++line) {
    for (int i = 0, run = 0; i < length; ++i) {
      const std::uint32_t pixel =
          across ? c.At(area.x + i, area.y + line) : c.At(area.x + line, area.y + i);
      run = Pure(pixel) ? 0 : run + 1;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

std::size_t Colours(const Capture& c) {
  return std::set<std::uint32_t>(c.pixels.begin(), c.pixels.end()).size();
}

TEST(PictureScale, FitPrescalesUpWholeScaleFitsTheWindow) {
  EXPECT_EQ(PrescaleFor(640, 480), (PictureScale{1, 3}));
  EXPECT_EQ(PrescaleFor(1024, 768), (PictureScale{2, 4}));
  EXPECT_EQ(PrescaleFor(1280, 960), (PictureScale{2, 5}));
  EXPECT_EQ(PrescaleFor(1280, 1000), (PictureScale{2, 5}));
  EXPECT_EQ(PrescaleFor(320, 240), (PictureScale{1, 2}));
  EXPECT_EQ(WholeScale(640, 400), (PictureScale{1, 2}));
  EXPECT_EQ(WholeScale(1024, 768), (PictureScale{1, 2}));
  EXPECT_EQ(WholeScale(1280, 999), (PictureScale{1, 2}));
  EXPECT_EQ(WholeScale(1280, 1000), (PictureScale{2, 5}));
  EXPECT_EQ(WholeScale(1920, 1400), (PictureScale{3, 7}));
  EXPECT_EQ(WholeScale(2560, 2000), (PictureScale{4, 10}));
  EXPECT_EQ(WholeScale(320, 240), (PictureScale{1, 2}));  // larger than the window
}

TEST_F(SdlPicture, FitsAnySizeWithEachEdgeBlendedOverOnePixelAtMost) {
  Pc& pc = Open(Clock::Kind::Virtual, DrawTwoColourPicture);
  ASSERT_TRUE(host);
  struct Case {
    int width, height;
  };
  for (const Case c :
       {Case{1024, 768}, Case{800, 600}, Case{1280, 960}, Case{1152, 864}, Case{1000, 1000}}) {
    const Capture shown = Show(c.width, c.height);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    // The 4:3 picture's place, and in it the bars, their edges a pixel's
    // width (the edge of the picture kept out).
    const int w = std::min(c.width, c.height * 4 / 3), h = w * 3 / 4;
    const SDL_Rect picture{(c.width - w) / 2, (c.height - h) / 2, w, h};
    const SDL_Rect upright{picture.x + 1, picture.y + 1, w / 2 - 2, h / 4 - 2};
    const SDL_Rect lying{picture.x + 1, picture.y + h / 4 + 1, w / 2 - 2, h / 4 - 2};
    EXPECT_LE(LongestBlend(shown, upright, true), 1) << c.width << "x" << c.height;
    EXPECT_LE(LongestBlend(shown, lying, false), 1) << c.width << "x" << c.height;
    // How many greys there are in all, for the record.
    ::testing::Test::RecordProperty(
        "colours_" + std::to_string(c.width) + "x" + std::to_string(c.height),
        static_cast<int>(Colours(shown)));
  }
  (void)pc;
}

TEST_F(SdlPicture, WholeScaleGivesExactPixelsInBlackBorders) {
  pc_ = std::make_unique<Pc>(Clock::Kind::Virtual, 12 * 3600);
  DrawTwoColourPicture(*pc_);
  std::string error;
  host = SdlHost::Create(*pc_, error, Options::Scale::Whole);
  ASSERT_TRUE(host) << error;
  std::vector<std::uint32_t> frame(kDisplayPixels);
  RenderDisplay(pc_->video(), pc_->Now(), std::span<std::uint32_t, kDisplayPixels>(frame));
  struct Case {
    int width, height;
    PictureScale scale;
  };
  for (const Case c :
       {Case{1024, 768, {1, 2}}, Case{1280, 1000, {2, 5}}, Case{1200, 900, {1, 2}}}) {
    const Capture shown = Show(c.width, c.height);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    const int left = (c.width - kDisplayWidth * c.scale.x) / 2;
    const int top = (c.height - kDisplayHeight * c.scale.y) / 2;
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int sx = (x - left) / c.scale.x, sy = (y - top) / c.scale.y;
        const bool inside = x >= left && y >= top && sx < kDisplayWidth && sy < kDisplayHeight;
        const std::uint32_t expected =
            inside ? frame[static_cast<std::size_t>(sy * kDisplayWidth + sx)] : 0;
        wrong += shown.At(x, y) != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
    EXPECT_EQ(Colours(shown), 2u);
  }
}

// The desktop finds the ship as the window's icon (_NET_WM_ICON), as xprop
// shows it.
TEST_F(SdlWindow, HasTheShipAsItsIcon) {
  Open(Clock::Kind::Virtual);
  ASSERT_TRUE(host);
  if (!test::HasTool("xprop")) GTEST_SKIP() << "xprop is not installed";
  const unsigned long id = XWindowOf(host->window());
  ASSERT_NE(id, 0u);
  const std::string out = scratch.File("icon.txt");
  ASSERT_EQ(std::system(("xprop -id " + std::to_string(id) + " _NET_WM_ICON >" + out).c_str()), 0);
  std::ostringstream text;
  text << std::ifstream(out).rdbuf();
  // xprop draws it: a 64-pixel square, its opaque pixels in full blocks.
  EXPECT_EQ(text.str().rfind("_NET_WM_ICON(CARDINAL) = \tIcon (64 x 64):\n", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("\u2588"), std::string::npos) << text.str();
}

TEST_F(SdlWindow, KeysArriveByPositionWithoutSdlRepeats) {
  Pc& pc = Open(Clock::Kind::Virtual);
  ASSERT_TRUE(host);
  Push(SDL_KEYDOWN, SDL_SCANCODE_A);
  Push(SDL_KEYDOWN, SDL_SCANCODE_UP);
  Push(SDL_KEYDOWN, SDL_SCANCODE_B, 0, 1);  // a repeat of a key never seen pressed
  host->Pump(pc);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x1E));
  EXPECT_TRUE(pc.keyboard().IsHeld(0xE048));
  EXPECT_FALSE(pc.keyboard().IsHeld(0x30));
  Push(SDL_KEYUP, SDL_SCANCODE_A);
  host->Pump(pc);
  EXPECT_FALSE(pc.keyboard().IsHeld(0x1E));
  EXPECT_TRUE(pc.keyboard().IsHeld(0xE048));
  // Leaving the window lets go of everything held.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  host->Pump(pc);
  EXPECT_FALSE(pc.keyboard().IsHeld(0xE048));
}

// What SDL reports for keys on other layouts (German, mostly), and the BIOS
// words that come of it.
TEST_F(SdlWindow, KeysTypeTheLayoutsCharacters) {
  struct Event {
    Uint32 type;  // SDL_KEYDOWN, SDL_KEYUP or SDL_TEXTINPUT
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    Uint16 mod = 0;
    const char* text = "";  // SDL_TEXTINPUT
    Uint8 repeat = 0;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::uint16_t> words;
  };
  constexpr Uint32 kDown = SDL_KEYDOWN, kUp = SDL_KEYUP, kText = SDL_TEXTINPUT;
  const Case kCases[] = {
      {"z at the US Y key",
       {{kDown, SDL_SCANCODE_Y}, {kText, {}, 0, "z"}, {kUp, SDL_SCANCODE_Y}},
       {0x157A}},
      {"u umlaut",
       {{kDown, SDL_SCANCODE_LEFTBRACKET},
        {kText, {}, 0, "\u00fc"},
        {kUp, SDL_SCANCODE_LEFTBRACKET}},
       {0x1A81}},
      {"shifted",
       {{kDown, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
        {kDown, SDL_SCANCODE_2, KMOD_LSHIFT},
        {kText, {}, 0, "\""},
        {kUp, SDL_SCANCODE_2, KMOD_LSHIFT},
        {kUp, SDL_SCANCODE_LSHIFT}},
       {0x0322}},
      {"AltGr",
       {{kDown, SDL_SCANCODE_RALT, KMOD_MODE},
        {kDown, SDL_SCANCODE_Q, KMOD_MODE},
        {kText, {}, 0, "@"},
        {kUp, SDL_SCANCODE_Q, KMOD_MODE},
        {kUp, SDL_SCANCODE_RALT}},
       {0x1040}},
      // SDL on X11 reports AltGr as Right Alt: the text shows what it was.
      {"AltGr as Right Alt",
       {{kDown, SDL_SCANCODE_RALT, KMOD_RALT},
        {kDown, SDL_SCANCODE_Q, KMOD_RALT},
        {kText, {}, 0, "@"},
        {kUp, SDL_SCANCODE_Q, KMOD_RALT},
        {kUp, SDL_SCANCODE_RALT}},
       {0x1040}},
      {"AltGr as Right Alt and Left Ctrl",
       {{kDown, SDL_SCANCODE_7, KMOD_RALT | KMOD_LCTRL}, {kText, {}, 0, "{"}},
       {0x087B}},
      {"Right Alt+letter bringing the letter itself",
       {{kDown, SDL_SCANCODE_RALT, KMOD_RALT},
        {kDown, SDL_SCANCODE_Q, KMOD_RALT},
        {kText, {}, 0, "q"}},
       {0x1000}},
      {"Right Alt+Shift+letter bringing the letter itself",
       {{kDown, SDL_SCANCODE_RALT, KMOD_RALT},
        {kDown, SDL_SCANCODE_LSHIFT, KMOD_RALT | KMOD_LSHIFT},
        {kDown, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LSHIFT},
        {kText, {}, 0, "Q"}},
       {0x1000}},
      {"Right Alt+letter bringing nothing",
       {{kDown, SDL_SCANCODE_RALT, KMOD_RALT}, {kDown, SDL_SCANCODE_Q, KMOD_RALT}},
       {0x1000}},
      {"Left Alt with AltGr's text",
       {{kDown, SDL_SCANCODE_LALT, KMOD_LALT},
        {kDown, SDL_SCANCODE_Q, KMOD_LALT},
        {kText, {}, 0, "@"}},
       {0x1000}},
      {"the key beside left Shift",
       {{kDown, SDL_SCANCODE_NONUSBACKSLASH}, {kText, {}, 0, "<"}},
       {0x563C}},
      {"dead key, then e",
       {{kDown, SDL_SCANCODE_EQUALS},
        {kUp, SDL_SCANCODE_EQUALS},
        {kDown, SDL_SCANCODE_E},
        {kText, {}, 0, "\u00e9"},
        {kUp, SDL_SCANCODE_E}},
       {0x1282}},
      {"dead key, then text alone",
       {{kDown, SDL_SCANCODE_EQUALS}, {kUp, SDL_SCANCODE_EQUALS}, {kText, {}, 0, "\u00e9"}},
       {0x0082}},
      {"composed text keeps its place",
       {{kDown, SDL_SCANCODE_A},
        {kText, {}, 0, "a"},
        {kUp, SDL_SCANCODE_A},
        {kText, {}, 0, "\u00e9\u20ac\u00fc"},
        {kDown, SDL_SCANCODE_B},
        {kText, {}, 0, "b"},
        {kUp, SDL_SCANCODE_B}},
       {0x1E61, 0x0082, 0x0081, 0x3062}},
      {"outside CP437", {{kDown, SDL_SCANCODE_E, KMOD_MODE}, {kText, {}, 0, "\u20ac"}}, {0x1200}},
      {"a key the PC lacks",
       {{kDown, SDL_SCANCODE_INTERNATIONAL3}, {kText, {}, 0, "\u00a5"}},
       {0x009D}},
      {"SDL's repeats",
       {{kDown, SDL_SCANCODE_A},
        {kText, {}, 0, "a"},
        {kDown, SDL_SCANCODE_A, 0, "", 1},
        {kText, {}, 0, "a"},
        {kUp, SDL_SCANCODE_A}},
       {0x1E61}},
      {"F1, Up, Enter, Backspace, Tab, Esc",
       {{kDown, SDL_SCANCODE_F1},
        {kDown, SDL_SCANCODE_UP},
        {kDown, SDL_SCANCODE_RETURN},
        {kDown, SDL_SCANCODE_BACKSPACE},
        {kDown, SDL_SCANCODE_TAB},
        {kDown, SDL_SCANCODE_ESCAPE}},
       {0x3B00, 0x4800, 0x1C0D, 0x0E08, 0x0F09, 0x011B}},
      {"keypad", {{kDown, SDL_SCANCODE_KP_7}, {kText, {}, 0, "7"}}, {0x4700}},
      {"Alt+letter",
       {{kDown, SDL_SCANCODE_LALT, KMOD_LALT},
        {kDown, SDL_SCANCODE_Y, KMOD_LALT},
        {kText, {}, 0, "z"},
        {kUp, SDL_SCANCODE_Y, KMOD_LALT},
        {kUp, SDL_SCANCODE_LALT}},
       {0x1500}},
      {"Ctrl+letter",
       {{kDown, SDL_SCANCODE_LCTRL, KMOD_LCTRL},
        {kDown, SDL_SCANCODE_Y, KMOD_LCTRL},
        {kUp, SDL_SCANCODE_Y, KMOD_LCTRL},
        {kUp, SDL_SCANCODE_LCTRL}},
       {0x1519}},
  };
  Pc& pc = Open(Clock::Kind::Virtual);
  ASSERT_TRUE(host);
  for (const Case& c : kCases) {
    for (const Event& e : c.events) {
      if (e.type == kText) {
        PushText(e.text);
      } else {
        Push(e.type, e.scancode, e.mod, e.repeat);
      }
    }
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // lets go of what a case holds
    host->Pump(pc);
    pc.Poll();  // the BIOS's int 9
    std::vector<std::uint16_t> words;
    while (pc.KeyAvailable()) words.push_back(pc.ReadKey());
    EXPECT_EQ(words, c.words) << c.name;
  }
}

TEST_F(SdlWindow, AltEnterAndF11ToggleFullScreenUnseenByThePc) {
  Pc& pc = Open(Clock::Kind::Virtual);
  ASSERT_TRUE(host);
  const bool before = host->fullscreen();
  Push(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  Push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  Push(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  host->Pump(pc);
  EXPECT_NE(host->fullscreen(), before);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x38));  // Alt itself is the PC's
  EXPECT_FALSE(pc.keyboard().IsHeld(0x1C));
  Push(SDL_KEYUP, SDL_SCANCODE_LALT);
  Push(SDL_KEYDOWN, SDL_SCANCODE_F11);
  host->Pump(pc);
  EXPECT_EQ(host->fullscreen(), before);
  EXPECT_FALSE(pc.keyboard().IsHeld(0x57));
  // Return without Alt is an ordinary key again.
  Push(SDL_KEYUP, SDL_SCANCODE_F11);
  Push(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  host->Pump(pc);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x1C));
}

TEST_F(SdlWindow, CloseAsksForAnOrderlyQuit) {
  Pc& pc = Open(Clock::Kind::Virtual);
  ASSERT_TRUE(host);
  EXPECT_FALSE(pc.QuitRequested());
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  host->Pump(pc);
  EXPECT_TRUE(pc.QuitRequested());
  // The PC holds ESC to leave every screen; a focus change must not drop it.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  host->Pump(pc);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x01));
}

TEST_F(SdlWindow, WaitSleepsToTheDeadlineOrTheFirstInput) {
  // No cursor: its blink would end a wait early.
  Pc& pc = Open(Clock::Kind::Real, [](Pc& p) { p.SetCursorShape(0x20 | 6, 7); });
  ASSERT_TRUE(host);
  const Clock& clock = pc.clock();
  Micros start = clock.HostNow();
  host->Wait(pc, start + 30000, {});
  EXPECT_GE(clock.HostNow(), start + 29000);

  // A key wakes the wait at once; the poll point after the wait hands it to
  // the PC, once PC time has moved on to the moment the wait ended.
  Push(SDL_KEYDOWN, SDL_SCANCODE_S);
  start = clock.HostNow();
  host->Wait(pc, start + 5000000, {});
  EXPECT_LT(clock.HostNow(), start + 2000000);
  EXPECT_FALSE(pc.keyboard().IsHeld(0x1F));
  host->Pump(pc);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x1F));

  // So does a readable line.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int handles[] = {fds[0]};
  start = clock.HostNow();
  host->Wait(pc, start + 20000, handles);
  EXPECT_GE(clock.HostNow(), start + 19000);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  start = clock.HostNow();
  host->Wait(pc, start + 5000000, handles);
  EXPECT_LT(clock.HostNow(), start + 2000000);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A long wait (an idle screen's) first shows what was drawn a moment after
// the last picture, and a blinking cursor ends it at its next phase.
TEST_F(SdlWindow, ALongWaitShowsWhatWasDrawnAndWakesForTheBlink) {
  Pc& pc = Open(Clock::Kind::Real, [](Pc& p) { p.SetCursorShape(0x20 | 6, 7); });
  ASSERT_TRUE(host);
  host->Pump(pc);
  pc.Poke(0, 'K');
  host->Pump(pc);  // too soon for another picture
  Micros start = pc.clock().HostNow();
  host->Wait(pc, start + 300'000, {});
  std::vector<std::uint32_t> expected(kDisplayPixels);
  RenderDisplay(pc.video(), pc.Now(), std::span<std::uint32_t, kDisplayPixels>(expected));
  EXPECT_EQ(host->presented(), expected);
  EXPECT_GE(pc.clock().HostNow() - start, 290'000);  // nothing blinks

  pc.SetCursorShape(6, 7);
  start = pc.clock().HostNow();
  host->Wait(pc, start + 5'000'000, {});
  constexpr Micros kBlinkPhase = Video::kFramePeriod * kCursorBlinkFrames;
  EXPECT_LT(pc.clock().HostNow() - start, kBlinkPhase + 20'000);
}

// ---------------------------------------------------------------- live keymaps

// The window under a real X keymap (setxkbmap), typed on by xdotool through
// the server by keycode, as a keyboard of that country types: what SDL
// reports of it (AltGr, dead keys, the input method's compose) is the
// server's, not this program's idea of it.
class LiveKeymap : public SdlWindow {
 protected:
  void SetUp() override {
    SdlWindow::SetUp();
    if (IsSkipped()) return;
    if (!XDisplay::Get().own()) GTEST_SKIP() << "the keymap is changed on an Xvfb of our own only";
    for (const char* tool : {"setxkbmap", "xdotool"}) {
      if (!test::HasTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }
  void TearDown() override {
    SdlWindow::TearDown();
    if (XDisplay::Get().own()) std::system("setxkbmap -layout us -option ''");
  }

  // Sets the layout, then opens the window on it and gives it the focus.
  Pc& OpenOn(const std::string& layout) {
    EXPECT_EQ(std::system(("setxkbmap -option '' -option compose:menu -layout " + layout).c_str()),
              0);
    Pc& pc = Open(Clock::Kind::Virtual);
    EXPECT_EQ(Xdotool("search --sync --name '^Kestrane$' windowfocus --sync"), 0);
    Settle(pc);
    return pc;
  }

  int Xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

  // Lets what the server sent arrive and reach the BIOS.
  void Settle(Pc& pc) {
    for (int i = 0; i < 20; ++i) {
      host->Pump(pc);
      SDL_Delay(5);
    }
    pc.Poll();
  }

  // The BIOS words that the keys of `xdotool` give.
  std::vector<std::uint16_t> Words(Pc& pc, const std::string& xdotool) {
    EXPECT_EQ(Xdotool(xdotool), 0) << xdotool;
    Settle(pc);
    std::vector<std::uint16_t> words;
    while (pc.KeyAvailable()) words.push_back(pc.ReadKey());
    return words;
  }

  struct Typed {
    const char* name;
    const char* keys;  // xdotool's arguments: evdev keycodes
    std::vector<std::uint16_t> words;
  };
  void ExpectWords(Pc& pc, std::span<const Typed> cases) {
    for (const Typed& c : cases) EXPECT_EQ(Words(pc, c.keys), c.words) << c.name;
  }
};

// evdev keycodes, as xdotool takes them: 108 Right Alt (AltGr), 50 Left Shift,
// 64 Left Alt, 135 Menu (Compose here), 16 the 7 key, 24 the US Q key.
TEST_F(LiveKeymap, GermanAltGrDeadKeysAndCompose) {
  Pc& pc = OpenOn("de");
  ASSERT_TRUE(host);
  const Typed kCases[] = {
      {"AltGr+Q", "keydown 108 key 24 keyup 108", {0x1040}},                          // @
      {"AltGr+7", "keydown 108 key 16 keyup 108", {0x087B}},                          // {
      {"AltGr+8, AltGr+9", "keydown 108 key 17 key 18 keyup 108", {0x095B, 0x0A5D}},  // [ ]
      {"AltGr+sharp s", "keydown 108 key 20 keyup 108", {0x0C5C}},                    // backslash
      {"AltGr+plus", "keydown 108 key 35 keyup 108", {0x1B7E}},                       // ~
      {"AltGr+less-than", "keydown 108 key 94 keyup 108", {0x567C}},                  // |
      {"z at the US Y key, y at the US Z key", "key 29 key 52", {0x157A, 0x2C79}},
      {"u umlaut, sharp s", "key 34 key 20", {0x1A81, 0x0CE1}},
      {"dead acute, then e", "key 21 key 26", {0x1282}},       // é
      {"dead circumflex, then a", "key 49 key 38", {0x1E83}},  // â
      {"Compose a e", "key 135 key 38 key 26", {0x1291}},      // æ
      {"Left Alt+Q stays Alt", "keydown 64 key 24 keyup 64", {0x1000}},
      {"Ctrl+Q", "keydown 37 key 24 keyup 37", {0x1011}},
  };
  ExpectWords(pc, kCases);
  // A battle reads keys by position: the US Y key and AltGr are theirs.
  EXPECT_EQ(Xdotool("keydown 29 keydown 108"), 0);
  Settle(pc);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x15));
  EXPECT_TRUE(pc.keyboard().IsHeld(0xE038));
  EXPECT_EQ(Xdotool("keyup 29 keyup 108"), 0);
  Settle(pc);
  EXPECT_FALSE(pc.keyboard().IsHeld(0x15));
}

TEST_F(LiveKeymap, FrenchAltGrAndDeadKeys) {
  Pc& pc = OpenOn("fr");
  ASSERT_TRUE(host);
  const Typed kCases[] = {
      {"a at the US Q key, q at the US A key", "key 24 key 38", {0x1061, 0x1E71}},
      {"e acute, e grave", "key 11 key 16", {0x0382, 0x088A}},
      {"AltGr+0", "keydown 108 key 19 keyup 108", {0x0B40}},                      // @
      {"AltGr+3", "keydown 108 key 12 keyup 108", {0x0423}},                      // #
      {"AltGr+5", "keydown 108 key 14 keyup 108", {0x065B}},                      // [
      {"dead circumflex, then e", "key 34 key 26", {0x1288}},                     // ê
      {"dead diaeresis, then i", "keydown 50 key 34 keyup 50 key 31", {0x178B}},  // ï
      {"Compose a e", "key 135 key 24 key 26", {0x1291}},
  };
  ExpectWords(pc, kCases);
  EXPECT_EQ(Xdotool("keydown 24"), 0);
  Settle(pc);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x10));  // the Q position, whatever it types
  EXPECT_EQ(Xdotool("keyup 24"), 0);
}

// ---------------------------------------------------------------- last of all

// SDL's own wait sleeps through a signal: a long wait (an idle menu sleeps
// to the next minute) still ends soon after a SIGTERM, as main's handler
// notes it. Last in the file: the quit it notes stays for this program.
TEST_F(SdlWindow, ALongWaitEndsSoonAfterAQuitSignal) {
  Pc& pc = Open(Clock::Kind::Real);
  ASSERT_TRUE(host);
  const auto previous = std::signal(SIGTERM, [](int) { NoteQuitSignal(); });
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(::getpid(), SIGTERM);
  });
  const Micros start = pc.clock().HostNow();
  host->Wait(pc, start + 30'000'000, {});
  signaller.join();
  std::signal(SIGTERM, previous);
  EXPECT_EQ(QuitSignals(), 1);
  EXPECT_LT(pc.clock().HostNow() - start, 2'000'000);
}

}  // namespace
}  // namespace kestrane
