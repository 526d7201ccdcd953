// The virtual clock's ticks, midnight wrap and date carry; date-time parsing.
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace virn {
namespace {

// A text that does not parse is reported here with the text itself, but the test goes on, because
// EXPECT does not stop it.
LocalDateTime At(const char* text) {
  LocalDateTime t;
  EXPECT_TRUE(ParseDateTime(text, t)) << text;
  return t;
}

TEST(VirtualClock, QuantaAndIdleJumps) {
  // The last two arguments are the time one port access and one key test cost: 1000 accesses at
  // 1e-6 s give 0.001 s, and nine key tests at 1e-3 s bring the total to 0.010 s.
  auto clock = MakeVirtualClock(DefaultVirtualStart(), 1e-6, 1e-3);
  EXPECT_EQ(clock->Seconds(), 0.0);
  EXPECT_TRUE(clock->IsVirtual());
  for (int i = 0; i < 1000; ++i) clock->OnPortAccess();
  EXPECT_DOUBLE_EQ(clock->Seconds(), 0.001);
  for (int i = 0; i < 9; ++i) clock->OnKeyTest();
  EXPECT_DOUBLE_EQ(clock->Seconds(), 0.010);
  clock->IdleUntil(2.5, 0.05);  // jumps the whole way, not by maxSleep
  EXPECT_DOUBLE_EQ(clock->Seconds(), 2.5);
  clock->IdleUntil(1.0, 0.05);  // never back
  EXPECT_DOUBLE_EQ(clock->Seconds(), 2.5);
  clock->IdleUntil(7.3, 0.05);
  EXPECT_GE(clock->Seconds(), 7.3);  // never short of the target, so a wait always ends
  clock->IdleUntil(1e300, 0.05);      // held within the clock's range
  EXPECT_EQ(clock->Seconds(), 1e9);
  EXPECT_LT(clock->BiosTicks(), BiosTicksPerDay);
}

// The count is the time of day in seconds times the tick rate, rounded down. At 23:59:59 that is
// 86399 x 18.2065, so 1573021; 0.9 s later it is 1573038, and a full second later the day starts
// again at 0.
TEST(VirtualClock, TicksFollowTimeOfDay) {
  struct Case {
    const char* Start;
    double After;
    uint32_t Ticks;
  } cases[] = {
      {"2000-01-01T00:00:00", 0, 0},
      {"2000-01-01T00:00:00", 1.0, 18},                 // 18.2
      {"2000-01-01T00:00:00", 10.0, 182},
      {"2000-01-01T12:00:00", 0, 786520},               // floor(43200 * 18.2065)
      {"2000-01-01T23:59:59", 0, 1573021},
      {"2000-01-01T23:59:59", 0.9, 1573038},
      {"2000-01-01T23:59:59", 1.0, 0},                  // midnight
      {"2000-01-01T23:59:59", 1.0 + 1.0, 18},
  };
  for (const Case& c : cases) {
    auto clock = MakeVirtualClock(At(c.Start));
    clock->IdleUntil(c.After, 0);
    EXPECT_EQ(clock->BiosTicks(), c.Ticks) << c.Start << " + " << c.After;
  }
}

TEST(VirtualClock, LastTicksOfTheDayWrapToZero) {
  // A day holds 1573040.04 ticks: the count reaches 1573039 and then 0 in the
  // last instants before midnight, never 1573040.
  auto clock = MakeVirtualClock(At("2000-01-01T23:59:59"));
  // Ticks divided by the rate give seconds since midnight; taking off 86399 makes them relative to
  // the 23:59:59 start. The two targets are about 0.970 s and 0.998 s, both short of midnight.
  clock->IdleUntil(1573039.5 / BiosTicksPerSecond - 86399, 0);
  EXPECT_EQ(clock->BiosTicks(), 1573039u);
  clock->IdleUntil(1573040.01 / BiosTicksPerSecond - 86399, 0);
  EXPECT_EQ(clock->BiosTicks(), 0u);
  EXPECT_EQ(clock->Now().Day, 1);  // still before midnight
}

TEST(VirtualClock, DateCarries) {
  struct Case {
    const char* Start;
    double After;
    int Year, Month, Day, DayOfWeek, Hour, Minute, Second, Hundredths;
  } cases[] = {
      {"2000-01-01T12:00:00", 0, 2000, 1, 1, 6, 12, 0, 0, 0},  // a Saturday
      {"2000-01-01T12:00:00", 1.25, 2000, 1, 1, 6, 12, 0, 1, 25},
      {"1999-12-31T23:59:59", 1, 2000, 1, 1, 6, 0, 0, 0, 0},
      {"2000-02-28T23:00:00", 3600, 2000, 2, 29, 2, 0, 0, 0, 0},  // leap year
      {"1900-02-28T23:00:00", 3600, 1900, 3, 1, 4, 0, 0, 0, 0},   // not one
      {"2023-12-31T00:00:00", 86400 * 2 + 61.5, 2024, 1, 2, 2, 0, 1, 1, 50},
      {"2024-06-15T10:20:30", 86400.0 * 366, 2025, 6, 16, 1, 10, 20, 30, 0},
  };
  // Day of week counts from Sunday as 0. The last row adds 366 days to 15 June 2024 and lands on
  // 16 June 2025, since no 29 February lies between the two dates.
  for (const Case& c : cases) {
    auto clock = MakeVirtualClock(At(c.Start));
    clock->IdleUntil(c.After, 0);
    const LocalDateTime t = clock->Now();
    // Comparing whole vectors makes one failure print all eight fields, so a wrong carry can be
    // followed from one field to the next.
    EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.DayOfWeek, t.Hour, t.Minute, t.Second, t.Hundredths}),
              (std::vector<int>{c.Year, c.Month, c.Day, c.DayOfWeek, c.Hour, c.Minute, c.Second, c.Hundredths}))
        << c.Start << " + " << c.After;
  }
}

TEST(ParseDateTime, AcceptsOnlyValidStamps) {
  struct Case {
    const char* Text;
    bool Ok;
  } cases[] = {
      {"2000-01-01T12:00:00", true},  {"2024-02-29T23:59:59", true},  {"2023-02-29T00:00:00", false},
      {"2000-13-01T00:00:00", false}, {"2000-00-10T00:00:00", false}, {"2000-04-31T00:00:00", false},
      {"2000-01-01T24:00:00", false}, {"2000-01-01T00:60:00", false}, {"2000-01-01T00:00:60", false},
      {"2000-01-01 12:00:00", false}, {"2000-1-01T12:00:00", false},  {"2000-01-01T12:00:0x", false},
      {"2000-01-01T12:00:00Z", false}, {"", false},                   {"+200-01-01T12:00:00", false},
  };
  for (const Case& c : cases) {
    LocalDateTime t;
    EXPECT_EQ(ParseDateTime(c.Text, t), c.Ok) << c.Text;
  }
  // The text holds no weekday, so the 4 (Thursday) shows that parsing works it out from the date.
  const LocalDateTime t = At("2024-02-29T23:58:07");
  EXPECT_EQ((std::vector<int>{t.Year, t.Month, t.Day, t.DayOfWeek, t.Hour, t.Minute, t.Second}),
            (std::vector<int>{2024, 2, 29, 4, 23, 58, 7}));
  const LocalDateTime d = DefaultVirtualStart();
  EXPECT_EQ((std::vector<int>{d.Year, d.Month, d.Day, d.DayOfWeek, d.Hour, d.Minute, d.Second}),
            (std::vector<int>{2000, 1, 1, 6, 12, 0, 0}));
}

// Real time allows only loose bounds. The target is 10 ms away but one call may sleep just 5 ms,
// so the wait can end early and the lower bound is 4 ms; the half second above leaves room for a
// busy machine.
TEST(RealClock, MonotonicAndInRange) {
  auto clock = MakeRealClock();
  EXPECT_FALSE(clock->IsVirtual());
  const double a = clock->Seconds();
  clock->IdleUntil(a + 0.01, 0.005);  // sleeps at most maxSleep
  const double b = clock->Seconds();
  EXPECT_GE(b, a + 0.004);
  EXPECT_LT(b, a + 0.5);
  EXPECT_LT(clock->BiosTicks(), BiosTicksPerDay);
  const LocalDateTime t = clock->Now();
  EXPECT_GE(t.Month, 1);
  EXPECT_LE(t.Month, 12);
  EXPECT_LE(t.Hundredths, 99);
}

}  // namespace
}  // namespace virn
