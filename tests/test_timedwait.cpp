// The timed wait: tick quantisation and rounding, the wait on the virtual
// clock, midnight, and a waiting key.
#include <gtest/gtest.h>

#include "TestRig.h"
#include "adapter/TimedWait.h"
#include "platform/Clock.h"

namespace virn::test {
namespace {

TEST(WaitTicks, SecondsBecomeTicksHalfToEven) {
  struct Case {
    double Seconds;
    int32_t Ticks;
  } cases[] = {{0.0274, 0}, {0.0275, 1}, {0.1, 2},   {0.11, 2},     {1, 18},
               {2, 36},     {5, 91},     {10, 182}, {99, 1802},    {0, 0},
               {-3, -55},   {0.142766, 3}, {1e12, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(WaitTicks(c.Seconds), c.Ticks) << c.Seconds;
  // An exact half: 0.5 / 18.20648193359375 seconds is half a tick, and
  // 1.5 ticks go to 2.
  EXPECT_EQ(WaitTicks(0.5 / 18.20648193359375), 0);
  EXPECT_EQ(WaitTicks(1.5 / 18.20648193359375), 2);
  EXPECT_EQ(WaitTicks(2.5 / 18.20648193359375), 2);
}

TEST(WaitSeconds, EndsAfterTheTicksOnTheVirtualClock) {
  for (double seconds : {0.1, 1.0, 5.0}) {
    TestRig rig;
    const uint32_t start = rig.Clock->BiosTicks();
    const double t0 = rig.Clock->Seconds();
    WaitSeconds(*rig.P, seconds);
    EXPECT_EQ(static_cast<int32_t>(rig.Clock->BiosTicks() - start), WaitTicks(seconds)) << seconds;
    // n ticks last between n - 1 and n tick periods, give or take one poll.
    const double took = rig.Clock->Seconds() - t0;
    EXPECT_GT(took, (WaitTicks(seconds) - 1) / BiosTicksPerSecond) << seconds;
    EXPECT_LE(took, WaitTicks(seconds) / BiosTicksPerSecond + 0.002) << seconds;
  }
}

TEST(WaitSeconds, ZeroAndNegativeReturnInTheFirstPass) {
  for (double seconds : {0.0, 0.0274, -1.0, -1e9}) {
    TestRig rig;
    const double t0 = rig.Clock->Seconds();
    WaitSeconds(*rig.P, seconds);
    EXPECT_LT(rig.Clock->Seconds() - t0, 0.0015) << seconds;  // one key test
  }
}

TEST(WaitSeconds, SpansMidnight) {
  LocalDateTime late = DefaultVirtualStart();
  late.Hour = 23, late.Minute = 59, late.Second = 59;
  TestRig rig;
  // The same instance on a clock one second before midnight.
  auto clock = MakeVirtualClock(late);
  Keyboard keys(*clock, *rig.Front, rig.Screen);
  Machine machine{rig.Screen, keys, *clock, rig.Sound, *rig.Files, *rig.Io, rig.Console};
  Program p(machine);
  const uint32_t start = clock->BiosTicks();
  ASSERT_GT(start, BiosTicksPerDay - 20);
  WaitSeconds(p, 2);
  const uint32_t end = clock->BiosTicks();
  EXPECT_LT(end, 20u);  // the count went back to 0 on the way
  EXPECT_EQ((end + BiosTicksPerDay - start) % BiosTicksPerDay, 36u);
}

TEST(WaitSeconds, AWaitingKeyEndsItAtOnceAndStaysWaiting) {
  TestRig rig;
  rig.Type("x");
  const double t0 = rig.Clock->Seconds();
  WaitSeconds(*rig.P, 10);
  EXPECT_LT(rig.Clock->Seconds() - t0, 0.01);
  EXPECT_TRUE(rig.Keys->KeyAvailable());
  EXPECT_EQ(rig.Keys->ReadChar(), 'x');
}

TEST(WaitSeconds, AKeyPressedDuringTheWaitEndsIt) {
  TestRig rig;
  rig.Type("{WAIT:0.5}y");
  const double t0 = rig.Clock->Seconds();
  WaitSeconds(*rig.P, 10);
  const double took = rig.Clock->Seconds() - t0;
  EXPECT_GT(took, 0.45);
  EXPECT_LT(took, 0.6);
  EXPECT_EQ(rig.Keys->ReadChar(), 'y');
}

}  // namespace
}  // namespace virn::test
