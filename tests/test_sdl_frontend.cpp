// The SDL window's keys as the BIOS delivers them, the event that ends a
// wait, the window close and the PrtSc screenshot. Needs a display (run
// under xvfb-run); skipped without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FrontEnd.h"
#include "platform/Keyboard.h"
#include "platform/Surface.h"

namespace virn {
namespace {

// Pushes made-up SDL events into the queue and reads back the bytes the program would get, through
// the front end and the keyboard on top of it. Control and extended keys come from key-down events
// and printable characters from text events, so a character isn't delivered twice. The front end
// must be open before events are pushed, and draining the keyboard is what makes it handle them,
// including the window close and the screenshot key.
class SdlFrontEndTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but the teardown still runs, with the front end still
    // null.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    Front = MakeSdlFrontEnd();
    std::string reason;
    // A display that is named but can't be used also skips the test, giving the front end's
    // reason, instead of failing it.
    if (!Front->Open(reason)) GTEST_SKIP() << reason;
    Clock = MakeVirtualClock(DefaultVirtualStart());
    Keys = std::make_unique<Keyboard>(*Clock, *Front, Screen);
  }
  void TearDown() override {
    if (Front) Front->Close();
  }

  // Reads until nothing is waiting, so each case starts from an empty keyboard. An extended key
  // adds two bytes, a zero and the scan code.
  std::string Typed() {
    std::string out;
    while (Keys->KeyAvailable()) out += char(Keys->ReadChar());
    return out;
  }

  // The keyboard is declared last and so destroyed first, ahead of the screen, front end and clock
  // it was built with.
  Surface Screen;
  std::unique_ptr<FrontEnd> Front;
  std::unique_ptr<TickClock> Clock;
  std::unique_ptr<Keyboard> Keys;
};

// Sends the key-down alone. A real key press would bring a text event too, which is why the plain
// A in the table yields nothing.
void PushKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  SDL_PushEvent(&e);
}

// Built by count because a literal starting with a zero byte would give an empty string. Ext(72)
// is the bytes 0x00 0x48.
std::string Ext(int scan) { return std::string(1, '\0') + char(scan); }

TEST_F(SdlFrontEndTest, KeysAsTheBiosDeliversThem) {
  struct Case {
    SDL_Scancode Scancode;
    SDL_Keycode Sym;
    uint16_t Mod;
    std::string Bytes;
  };
  // Ctrl with a letter gives its place in the alphabet, so C is 3 and Z is 26. F1 to F10 run from
  // 59 to 68, but F11 and F12 continue at 133 and 134.
  const std::vector<Case> cases = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, "\r"},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, "\r"},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, "\x1b"},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, "\b"},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, "\t"},
      {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, "\x03"},
      {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, "\x1a"},
      {SDL_SCANCODE_A, SDLK_a, 0, ""},  // printable: arrives as text input
      {SDL_SCANCODE_HOME, SDLK_HOME, 0, Ext(71)},
      {SDL_SCANCODE_UP, SDLK_UP, 0, Ext(72)},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, Ext(73)},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, Ext(75)},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, Ext(77)},
      {SDL_SCANCODE_END, SDLK_END, 0, Ext(79)},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, Ext(80)},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, Ext(81)},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, Ext(82)},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, Ext(83)},
      {SDL_SCANCODE_F1, SDLK_F1, 0, Ext(59)},
      {SDL_SCANCODE_F10, SDLK_F10, 0, Ext(68)},
      {SDL_SCANCODE_F11, SDLK_F11, 0, Ext(133)},
      {SDL_SCANCODE_F12, SDLK_F12, 0, Ext(134)},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, Ext(72)},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, Ext(83)},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, ""},  // Num Lock: the digit comes as text
  };
  for (const auto& c : cases) {
    PushKey(c.Scancode, c.Sym, c.Mod);
    EXPECT_EQ(Typed(), c.Bytes) << SDL_GetScancodeName(c.Scancode) << " mod " << c.Mod;
  }
}

TEST_F(SdlFrontEndTest, TextInputInCodePage437) {
  // The accented e (U+00E9) becomes 0x82 and the micro sign 0xE6, while the euro sign has no place
  // in the code page and is dropped. One event may carry several characters, as "ab" does.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"A", "A"}, {"ab", "ab"}, {"\xC3\xA9", "\x82"}, {"\xC2\xB5", "\xE6"}, {"\xE2\x82\xAC", ""}};
  for (const auto& [text, bytes] : cases) {
    PushText(text);
    EXPECT_EQ(Typed(), bytes) << text;
  }
}

TEST_F(SdlFrontEndTest, EventEndingAWaitIsKept) {
  // Events left from opening the window could end the wait too early, so they are drained first.
  Typed();
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0);
  const auto start = std::chrono::steady_clock::now();
  Front->WaitForEvent(2.0);
  // The key is queued before the wait begins, so returning only at the 2 second limit would mean
  // that it went unnoticed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The wait may notice the event but must leave it for the keyboard to read.
  EXPECT_EQ(Typed(), "\x1b");
}

TEST_F(SdlFrontEndTest, WindowCloseRequestsQuit) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // A window close arrives as an exception from the keyboard poll, not as a key.
  EXPECT_THROW(Keys->KeyAvailable(), QuitRequest);
}

TEST_F(SdlFrontEndTest, PrintScreenSavesPageZeroAndIsNoKey) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "virn_prtsc";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto previous = std::filesystem::current_path();
  // The screenshot goes to the current directory, so an empty one makes the new file easy to find.
  std::filesystem::current_path(dir);
  Front->Present(Screen);
  PushKey(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0);
  // The picture is saved while this call drains the queue, so it has to come before the directory
  // is switched back.
  const std::string typed = Typed();
  // Restored ahead of the checks: a failed assertion leaves the function, and the directory
  // applies to the whole process.
  std::filesystem::current_path(previous);
  EXPECT_EQ(typed, "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("virn_", 0), 0u) << names[0];
  // The time in the name varies, so only its length is compared: 5 + 8 + 1 + 6 + 4 = 24
  // characters.
  EXPECT_EQ(names[0].size(), std::string("virn_YYYYMMDD_HHMMSS.png").size()) << names[0];
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace virn
