// The two tick sources: a deterministic virtual clock counting whole
// nanoseconds, and the real clock (monotonic, anchored to local time).
#include "platform/Clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace virn {

namespace {

// Turns elapsed time into BIOS ticks and a local date and time, in two interchangeable ways. The
// virtual clock derives ticks, seconds and date from one nanosecond count that grows through port
// accesses, key tests and idle jumps, so the same calls give the same times. The real clock adds
// monotonic time to a time of day taken at construction for its ticks, but reads the system clock
// afresh for the date. Dates pass through day numbers, which also give the weekday.
constexpr int64_t NanosPerSecond = 1000000000;
constexpr int64_t SecondsPerDay = 86400;
// The PIT input clock over 65536: the exact tick rate.
constexpr int64_t PitHertz = 1193180;
static_assert(BiosTicksPerSecond * 65536 == PitHertz);
// The virtual clock counts nanoseconds in 64 bits: about 290 years; a jump
// goes no further than this.
constexpr double LongestRunSeconds = 1e9;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so the leap day falls last and January and February belong to
  // the year before. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates toward zero; the shift by 399 makes it round down for negative years,
  // keeping yoe in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last day of an era, 146096, gives 145999 /
  // 365 = 399, not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : Days[m - 1];
}

// The local date and time `nanos` after midnight of day `days` (since 1970).
LocalDateTime DateTimeFrom(int64_t days, int64_t nanosOfDay) {
  // The virtual clock passes its whole elapsed time in here, so full days carry into the date:
  // 12:00 plus 13 hours is 01:00 the next day.
  days += nanosOfDay / (SecondsPerDay * NanosPerSecond);
  nanosOfDay %= SecondsPerDay * NanosPerSecond;
  LocalDateTime t;
  CivilFromDays(days, t.Year, t.Month, t.Day);
  // Adding 7 keeps the remainder non-negative for days before 1970.
  t.DayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  const int64_t secs = nanosOfDay / NanosPerSecond;
  t.Hour = static_cast<int>(secs / 3600);
  t.Minute = static_cast<int>(secs / 60 % 60);
  t.Second = static_cast<int>(secs % 60);
  t.Hundredths = static_cast<int>(nanosOfDay % NanosPerSecond / 10000000);
  return t;
}

// Ticks at a time of day given in seconds since midnight.
uint32_t TicksAt(double secondsOfDay) {
  const double ticks = std::floor(secondsOfDay * BiosTicksPerSecond);
  return static_cast<uint32_t>(static_cast<uint64_t>(std::max(0.0, ticks)) % BiosTicksPerDay);
}

int64_t ToNanos(double seconds) {
  // A negative quantum becomes 0, so it can't turn the clock back; 1e-6 seconds becomes 1000 ns.
  return seconds <= 0 ? 0 : static_cast<int64_t>(std::llround(seconds * NanosPerSecond));
}

class VirtualClock : public TickClock {
 public:
  VirtualClock(const LocalDateTime& start, double portQuantum, double keyTestQuantum)
      : startDay_(DaysFromCivil(start.Year, start.Month, start.Day)),
        startNanosOfDay_((start.Hour * 3600 + start.Minute * 60 + start.Second) * NanosPerSecond +
                         start.Hundredths * (NanosPerSecond / 100)),
        portQuantum_(ToNanos(portQuantum)),
        keyTestQuantum_(ToNanos(keyTestQuantum)) {}

  uint32_t BiosTicks() override {
    // Worked out from the total each time, so no rounding builds up. The product below can reach
    // about 1e20, beyond 64 bits.
    const int64_t ofDay = (startNanosOfDay_ + elapsed_) % (SecondsPerDay * NanosPerSecond);
    // Whole ticks without floating-point error: ticks = ns * 18.2064819... / 1e9,
    // and 18.20648193359375 = 1193180 / 65536.
    const __int128 ticks = static_cast<__int128>(ofDay) * PitHertz / (static_cast<__int128>(65536) * NanosPerSecond);
    // A day holds 1573040.04 ticks, so its last 2 ms or so would give 1573040; the remainder makes
    // that 0.
    return static_cast<uint32_t>(static_cast<int64_t>(ticks) % BiosTicksPerDay);
  }
  double Seconds() override { return static_cast<double>(elapsed_) / NanosPerSecond; }
  LocalDateTime Now() override { return DateTimeFrom(startDay_, startNanosOfDay_ + elapsed_); }
  bool IsVirtual() const override { return true; }
  void OnPortAccess() override { elapsed_ += portQuantum_; }
  void OnKeyTest() override { elapsed_ += keyTestQuantum_; }
  void IdleUntil(double seconds, double) override {
    // Written as a negation so that a NaN returns here too.
    if (!(seconds > Seconds())) return;
    seconds = std::min(seconds, LongestRunSeconds);
    // Rounded up, then nudged further if needed, so that Seconds() is not below the requested time
    // afterwards and a caller waiting for it can't stall.
    int64_t target = static_cast<int64_t>(std::ceil(seconds * NanosPerSecond));
    while (static_cast<double>(target) / NanosPerSecond < seconds) ++target;
    // The capped target can lie behind the present count, which must not go back.
    elapsed_ = std::max(elapsed_, target);
  }

 private:
  int64_t startDay_;
  int64_t startNanosOfDay_;
  int64_t portQuantum_;
  int64_t keyTestQuantum_;
  int64_t elapsed_ = 0;
};

class RealClock : public TickClock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {
    const LocalDateTime t = Now();
    anchorSecondsOfDay_ = t.Hour * 3600.0 + t.Minute * 60.0 + t.Second + t.Hundredths / 100.0;
  }

  // The time of day advances with the monotonic clock from the local time
  // read at start, so a wait is never disturbed by the wall clock being set.
  uint32_t BiosTicks() override {
    // Past midnight the sum exceeds 86400 and wraps, so ticks restart near 0.
    return TicksAt(std::fmod(anchorSecondsOfDay_ + Seconds(), static_cast<double>(SecondsPerDay)));
  }
  double Seconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  LocalDateTime Now() override {
    const auto now = std::chrono::system_clock::now();
    const auto since = now.time_since_epoch();
    // Rounding down rather than toward zero keeps the nanosecond remainder non-negative before
    // 1970 as well.
    const time_t secs = static_cast<time_t>(std::chrono::floor<std::chrono::seconds>(since).count());
    const int64_t nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - std::chrono::seconds(secs)).count();
    tm local{};
    localtime_r(&secs, &local);
    LocalDateTime t;
    t.Year = local.tm_year + 1900;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.DayOfWeek = local.tm_wday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = std::min(local.tm_sec, 59);  // a leap second shows as :59
    t.Hundredths = static_cast<int>(nanos / 10000000);
    return t;
  }
  bool IsVirtual() const override { return false; }
  void IdleUntil(double seconds, double maxSleep) override {
    // May return before the requested time when maxSleep is shorter; a time already past gives no
    // sleep.
    const double wait = std::min(seconds - Seconds(), maxSleep);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }

 private:
  std::chrono::steady_clock::time_point start_;
  double anchorSecondsOfDay_ = 0;
};

// The caller must ensure that at + count lies within the text. On failure value may hold a partial
// number.
bool ReadDigits(const std::string& text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::unique_ptr<TickClock> MakeVirtualClock(const LocalDateTime& start, double portQuantum,
                                            double keyTestQuantum) {
  return std::make_unique<VirtualClock>(start, portQuantum, keyTestQuantum);
}

std::unique_ptr<TickClock> MakeRealClock() { return std::make_unique<RealClock>(); }

bool ParseDateTime(const std::string& text, LocalDateTime& out) {
  // YYYY-MM-DDTHH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return false;
  LocalDateTime t;
  if (!ReadDigits(text, 0, 4, t.Year) || !ReadDigits(text, 5, 2, t.Month) || !ReadDigits(text, 8, 2, t.Day) ||
      !ReadDigits(text, 11, 2, t.Hour) || !ReadDigits(text, 14, 2, t.Minute) || !ReadDigits(text, 17, 2, t.Second))
    return false;
  // The month is checked before DaysInMonth uses it as an array index.
  if (t.Year < 1 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month) ||
      t.Hour > 23 || t.Minute > 59 || t.Second > 59)
    return false;
  t.DayOfWeek = DateTimeFrom(DaysFromCivil(t.Year, t.Month, t.Day), 0).DayOfWeek;
  t.Hundredths = 0;
  // Assigned last, so a refused text leaves the caller's value untouched.
  out = t;
  return true;
}

LocalDateTime DefaultVirtualStart() {
  LocalDateTime t;
  ParseDateTime("2000-01-01T12:00:00", t);
  return t;
}

}  // namespace virn
