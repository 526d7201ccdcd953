// The only timing facility: a busy poll on the BIOS tick count that gives up
// as soon as a key is waiting, leaving the key for the caller.
#include "adapter/TimedWait.h"

#include <cmath>
#include <limits>

#include "shell/Real48.h"

namespace virn {

namespace {

// The tick rate is held in single precision, as the original constant was;
// the counts are signed 32-bit, so is the arithmetic on them.
constexpr float TicksPerSecond = static_cast<float>(BiosTicksPerSecond);
constexpr int32_t TicksPerDay = static_cast<int32_t>(BiosTicksPerDay);
static_assert(static_cast<double>(TicksPerSecond) == BiosTicksPerSecond);

}  // namespace

int32_t WaitTicks(double seconds) {
  const double ticks = seconds * static_cast<double>(TicksPerSecond);
  if (std::isnan(ticks)) return 0;
  // Beyond the 32-bit range the wait can only end on a key anyway.
  if (ticks >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (ticks <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(RoundHalfEven(ticks));
}

void WaitSeconds(Program& p, double seconds) {
  const int32_t ticks = WaitTicks(seconds);
  const int32_t start = static_cast<int32_t>(p.M.Clock.BiosTicks());
  for (;;) {
    if (p.M.Keys.KeyAvailable()) return;
    const int32_t now = static_cast<int32_t>(p.M.Clock.BiosTicks());
    const int32_t elapsed = (now + TicksPerDay - start) % TicksPerDay;
    if (elapsed >= ticks) return;
  }
}

}  // namespace virn
