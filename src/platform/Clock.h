// The BIOS timer tick count and the wall date and time, from the real clock
// or from a deterministic virtual one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace virn {

constexpr double BiosTicksPerSecond = 18.20648193359375;
constexpr uint32_t BiosTicksPerDay = 1573040;

struct LocalDateTime {
  int Year = 2000, Month = 1, Day = 1, DayOfWeek = 6;  // DayOfWeek 0 = Sunday
  int Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
};

class TickClock {
 public:
  virtual ~TickClock() = default;
  // Ticks since local midnight, 0 .. BiosTicksPerDay - 1.
  virtual uint32_t BiosTicks() = 0;
  // Seconds since the clock started; never goes back. The simulated adapter
  // and key-script waits run on this.
  virtual double Seconds() = 0;
  virtual LocalDateTime Now() = 0;
  virtual bool IsVirtual() const = 0;
  // The virtual clock advances a small quantum per port access and per key
  // test; the real clock ignores these.
  virtual void OnPortAccess() {}
  virtual void OnKeyTest() {}
  // Blocked with nothing to do until Seconds() reaches `seconds`: the virtual
  // clock jumps there, the real clock sleeps at most `maxSleep` seconds.
  virtual void IdleUntil(double seconds, double maxSleep) = 0;
};

// Virtual clock starting at `start`; quanta in seconds.
std::unique_ptr<TickClock> MakeVirtualClock(const LocalDateTime& start,
                                            double portQuantum = 1e-6,
                                            double keyTestQuantum = 1e-3);
std::unique_ptr<TickClock> MakeRealClock();
// "YYYY-MM-DDTHH:MM:SS"; false when malformed or out of range.
bool ParseDateTime(const std::string& text, LocalDateTime& out);
// The virtual clock's start when none is given: 2000-01-01T12:00:00.
LocalDateTime DefaultVirtualStart();

}  // namespace virn
