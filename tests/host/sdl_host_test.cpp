// The SDL host: its key map, and a real window under Xvfb.
#include "platform/host/sdl_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/host/keymap.h"
#include "platform/key_names.h"
#include "platform/pc.h"
#include "support/scratch.h"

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

// A display for the window tests: the session's own, or an Xvfb started here.
class XDisplay {
 public:
  static XDisplay& Get() {
    static XDisplay display;
    return display;
  }
  bool ready() const { return ready_; }
  const std::string& reason() const { return reason_; }

  ~XDisplay() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

 private:
  XDisplay() {
    if (const char* d = std::getenv("DISPLAY"); !d || !*d) StartServer();
    if (reason_.empty()) Connect();
  }

  // SDL's video stays up for the whole test program, as it does for the
  // game: taking X down and up again between tests leaks inside the X and
  // D-Bus libraries, not here.
  void Connect() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      reason_ = std::string("no usable display: ") + SDL_GetError();
      return;
    }
    ready_ = true;
  }

  void StartServer() {
    std::string xvfb;
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
      if (::access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0)
        xvfb = std::string(dir) + "/Xvfb";
    }
    if (xvfb.empty()) {
      reason_ = "no DISPLAY and Xvfb is not installed";
      return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
      reason_ = "no pipe for Xvfb";
      return;
    }
    server_ = ::fork();
    if (server_ == 0) {
      ::close(fds[0]);
      // Quiet, and gone with the test program even if that crashes.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      // Xvfb picks a free display number and writes it to the pipe.
      ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&pfd, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      reason_ = "Xvfb did not start";
      return;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  pid_t server_ = -1;
  bool ready_ = false;
  std::string reason_;
};

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XDisplay::Get().ready()) GTEST_SKIP() << XDisplay::Get().reason();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Screenshots are saved in the current directory.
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

  Push(SDL_KEYDOWN, SDL_SCANCODE_F12);
  Push(SDL_KEYUP, SDL_SCANCODE_F12);
  host->Pump(pc);
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(ReadRgbPng("kestrane-001.png", width, height, rgb));
  EXPECT_EQ(width, kScaledWidth);
  EXPECT_EQ(height, kScaledHeight);
  // The K's top left pixel: yellow on blue.
  const auto pixel = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  };
  EXPECT_EQ(pixel(0, 0), kCgaPalette[14]);
  EXPECT_EQ(pixel(7, 0), kCgaPalette[1]);
  // The next screenshot takes the next number; F12 never reaches the PC.
  Push(SDL_KEYDOWN, SDL_SCANCODE_F12);
  host->Pump(pc);
  EXPECT_TRUE(std::filesystem::exists("kestrane-002.png"));
  EXPECT_FALSE(pc.keyboard().IsHeld(0x58));
  EXPECT_FALSE(pc.keyboard().IrqPending());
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
  Pc& pc = Open(Clock::Kind::Real);
  ASSERT_TRUE(host);
  Micros start = pc.clock().Now();
  host->Wait(pc, start + 30000, {});
  EXPECT_GE(pc.clock().Now(), start + 29000);

  // A key wakes the wait at once and is handed to the PC.
  Push(SDL_KEYDOWN, SDL_SCANCODE_S);
  start = pc.clock().Now();
  host->Wait(pc, start + 5000000, {});
  EXPECT_LT(pc.clock().Now(), start + 2000000);
  EXPECT_TRUE(pc.keyboard().IsHeld(0x1F));

  // So does a readable line.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int handles[] = {fds[0]};
  start = pc.clock().Now();
  host->Wait(pc, start + 20000, handles);
  EXPECT_GE(pc.clock().Now(), start + 19000);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  start = pc.clock().Now();
  host->Wait(pc, start + 5000000, handles);
  EXPECT_LT(pc.clock().Now(), start + 2000000);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace kestrane
