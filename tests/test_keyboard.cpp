// The keyboard buffer with its key script: when keys are pressed, waits,
// shots, the end of a headless script, and shutdown mode.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/FrontEnd.h"
#include "platform/KeyScript.h"
#include "platform/Keyboard.h"

namespace virn {
namespace {

// A front end that records what the keyboard asks of it and lets a test act
// on each pump or wait.
class FakeFrontEnd : public FrontEnd {
 public:
  explicit FakeFrontEnd(bool headless) : headless_(headless) {}
  bool Open(std::string&) override { return true; }
  void Close() override {}
  void Present(const Surface&) override { ++Presents; }
  void Pump(Keyboard& keyboard) override {
    ++Pumps;
    if (OnPump) OnPump(keyboard);
  }
  void WaitForEvent(double seconds) override {
    Waits.push_back(seconds);
    if (OnWait) OnWait();
  }
  bool Headless() const override { return headless_; }
  Speaker& Audio() override { return speaker_; }

  int Presents = 0, Pumps = 0;
  std::vector<double> Waits;
  std::function<void(Keyboard&)> OnPump;
  std::function<void()> OnWait;

 private:
  bool headless_;
  CountingSpeaker speaker_;
};

std::vector<ScriptItem> Script(const std::string& text) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, items, error)) << error;
  return items;
}

struct Rig {
  explicit Rig(bool headless = true, bool virtualClock = true)
      : Clock(virtualClock ? MakeVirtualClock(DefaultVirtualStart()) : MakeRealClock()),
        Front(headless),
        Keys(*Clock, Front, Screen) {
    Keys.SetShotHandler([this](const std::string& file) { Shots.push_back({file, Clock->Seconds()}); });
  }
  std::unique_ptr<TickClock> Clock;
  Surface Screen;
  FakeFrontEnd Front;
  Keyboard Keys;
  std::vector<std::pair<std::string, double>> Shots;
};

TEST(Keyboard, KeyTestNeverTakesTheKey) {
  Rig r;
  r.Keys.Press("a");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.Keys.KeyAvailable());
  EXPECT_EQ(r.Keys.ReadChar(), 'a');
  EXPECT_FALSE(r.Keys.KeyAvailable());  // no script set: nothing closes
  EXPECT_EQ(r.Front.Presents, 5);       // every access presents and pumps
  EXPECT_EQ(r.Front.Pumps, 5);
  EXPECT_TRUE(r.Front.Waits.empty());   // the virtual clock never sleeps on a key test
}

TEST(Keyboard, ExtendedKeysComeAsZeroAndScanCode) {
  Rig r;
  r.Keys.SetScript(Script("{UP}{ESC}x{F12}"));
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(r.Keys.ReadChar());
  EXPECT_EQ(got, (std::vector<int>{0, 72, 27, 'x', 0, 134}));
}

TEST(Keyboard, ScriptKeyWaitsForThePreviousToBeTaken) {
  Rig r;
  r.Keys.SetScript(Script("ab"));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.Keys.KeyAvailable());
  r.Keys.Press("z");  // the operator's key lands behind 'a'; 'b' is not pressed yet
  std::vector<int> got;
  for (int i = 0; i < 3; ++i) got.push_back(r.Keys.ReadChar());
  EXPECT_EQ(got, (std::vector<int>{'a', 'z', 'b'}));
}

TEST(Keyboard, WaitCountsFromTheTakenKeyAndJumpsTheVirtualClock) {
  Rig r;
  r.Keys.SetScript(Script("a{WAIT:1}b"));
  EXPECT_TRUE(r.Keys.KeyAvailable());  // 'a' pressed
  r.Clock->IdleUntil(10, 0);           // the program is busy; 'a' stays unread
  EXPECT_EQ(r.Keys.ReadChar(), 'a');
  EXPECT_FALSE(r.Keys.KeyAvailable());  // the wait has started at 10 s
  const double before = r.Clock->Seconds();
  EXPECT_LT(before, 10.1);
  EXPECT_EQ(r.Keys.ReadChar(), 'b');  // blocked: the clock jumps to the due time
  EXPECT_GE(r.Clock->Seconds(), 11.0);
  EXPECT_LT(r.Clock->Seconds(), 11.01);
  EXPECT_TRUE(r.Front.Waits.empty());  // no real sleeping on the virtual clock
}

TEST(Keyboard, WaitAlsoEndsUnderKeyPolling) {
  Rig r;  // 1 ms per key test: 200 polls cover a 0.15 s wait
  r.Keys.SetScript(Script("{WAIT:0.15}k"));
  int polls = 0;
  while (!r.Keys.KeyAvailable()) ASSERT_LT(++polls, 200);
  EXPECT_GE(polls, 149);
  EXPECT_EQ(r.Keys.ReadChar(), 'k');
}

TEST(Keyboard, ShotIsTakenAtTheFirstAccessAfterTheItemsBefore) {
  Rig r;
  r.Keys.SetScript(Script("a{SHOT:one.png}b{WAIT:2}{SHOT:two.png}c"));
  EXPECT_TRUE(r.Keys.KeyAvailable());
  EXPECT_TRUE(r.Keys.KeyAvailable());
  EXPECT_TRUE(r.Shots.empty());  // 'a' not taken yet
  EXPECT_EQ(r.Keys.ReadChar(), 'a');
  EXPECT_TRUE(r.Shots.empty());
  EXPECT_TRUE(r.Keys.KeyAvailable());  // this access takes the shot, then presses 'b'
  ASSERT_EQ(r.Shots.size(), 1u);
  EXPECT_EQ(r.Shots[0].first, "one.png");
  EXPECT_EQ(r.Keys.ReadChar(), 'b');
  const double taken = r.Clock->Seconds();
  EXPECT_EQ(r.Keys.ReadChar(), 'c');
  ASSERT_EQ(r.Shots.size(), 2u);
  EXPECT_EQ(r.Shots[1].first, "two.png");
  EXPECT_GE(r.Shots[1].second, taken + 2.0);
}

TEST(Keyboard, HeadlessScriptEndClosesAtTheNextAccess) {
  Rig r;
  r.Keys.SetScript(Script("q{SHOT:end.png}"));
  EXPECT_EQ(r.Keys.ReadChar(), 'q');
  EXPECT_FALSE(r.Keys.CloseRequested());
  EXPECT_THROW(r.Keys.KeyAvailable(), QuitRequest);  // shot, script used up, closed
  EXPECT_EQ(r.Shots.size(), 1u);
  EXPECT_THROW(r.Keys.ReadChar(), QuitRequest);  // and every access after
  EXPECT_THROW(r.Keys.KeyAvailable(), QuitRequest);
  r.Keys.EnterShutdown();
  EXPECT_TRUE(r.Keys.KeyAvailable());
  EXPECT_EQ(r.Keys.ReadChar(), 27);
  EXPECT_EQ(r.Keys.ReadChar(), 27);
}

TEST(Keyboard, BlockedReadAtScriptEndThrowsInsteadOfHanging) {
  Rig r;
  r.Keys.SetScript(Script("a{WAIT:3}"));
  EXPECT_EQ(r.Keys.ReadChar(), 'a');
  EXPECT_THROW(r.Keys.ReadChar(), QuitRequest);
  EXPECT_GE(r.Clock->Seconds(), 3.0);
}

TEST(Keyboard, EmptyHeadlessScriptClosesAtOnce) {
  Rig r;
  r.Keys.SetScript({});
  EXPECT_THROW(r.Keys.ReadChar(), QuitRequest);
}

TEST(Keyboard, InAWindowTheOperatorsKeysFollowTheScript) {
  Rig r(/*headless=*/false);
  r.Keys.SetScript(Script("a"));
  EXPECT_EQ(r.Keys.ReadChar(), 'a');
  EXPECT_FALSE(r.Keys.KeyAvailable());
  EXPECT_FALSE(r.Keys.CloseRequested());
  // Nothing scripted: the read waits on the front end in short slices and
  // the virtual clock does not jump.
  r.Front.OnWait = [&] {
    if (r.Front.Waits.size() == 3) r.Keys.Press("x");
  };
  EXPECT_EQ(r.Keys.ReadChar(), 'x');
  EXPECT_EQ(r.Front.Waits, (std::vector<double>{0.02, 0.02, 0.02}));
  EXPECT_LT(r.Clock->Seconds(), 0.1);
}

TEST(Keyboard, WindowCloseThrowsFromTheSameAccess) {
  Rig r(/*headless=*/false);
  r.Keys.Press("a");
  r.Front.OnPump = [](Keyboard& k) { k.RequestClose(); };
  EXPECT_THROW(r.Keys.ReadChar(), QuitRequest);
  r.Keys.EnterShutdown();
  EXPECT_EQ(r.Keys.ReadChar(), 27);  // shutdown answers ESC, the buffer aside
}

TEST(Keyboard, RealClockKeyTestSleepsBriefly) {
  Rig r(/*headless=*/false, /*virtualClock=*/false);
  EXPECT_FALSE(r.Keys.KeyAvailable());
  EXPECT_EQ(r.Front.Waits, (std::vector<double>{0.0005}));
  r.Keys.Press("k");
  EXPECT_TRUE(r.Keys.KeyAvailable());
  EXPECT_EQ(r.Front.Waits.size(), 1u);  // a key found: no sleep
}

TEST(Keyboard, RealClockScriptWaitSleepsOnTheFrontEnd) {
  Rig r(/*headless=*/true, /*virtualClock=*/false);
  r.Front.OnWait = [&] { std::this_thread::sleep_for(std::chrono::duration<double>(r.Front.Waits.back())); };
  r.Keys.SetScript(Script("{WAIT:0.03}z"));
  EXPECT_EQ(r.Keys.ReadChar(), 'z');
  ASSERT_FALSE(r.Front.Waits.empty());
  for (double w : r.Front.Waits) {
    EXPECT_GE(w, 0.0);
    EXPECT_LE(w, 0.05);
  }
  EXPECT_GE(r.Clock->Seconds(), 0.03);
}

}  // namespace
}  // namespace virn
