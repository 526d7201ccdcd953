// The simulated adapter's device model. Its lines act as follows:
//  - D6 falling (after high): reset, the address counter to 0 and any
//    capture in progress abandoned; the memory is kept.
//  - D1 = 1 with D7 = 0 (and D6 = 0): armed; the front panel is read and a
//    capture starts. Leaving that state (D1 = 0 or D7 = 1, as the read-out
//    does) ends the capture.
//  - D3 and D5 rising to both high: the host trigger.
//  - D2 rising while armed: one host-clocked sample at the counter, which
//    advances; from the first pulse the own timebase is stopped.
//  - C0 written 1 then 0: one strobe, the counter advances (wrapping).
//  - S4..S7: the nibble of the byte at the counter chosen by D0, with S7
//    inverted as the Busy line is; S3: a completed capture is held.
// Time is the shared clock: whenever the port is touched during a timed
// capture, the samples due by now are taken first, each at its own time.
#include "sim/SimAdapter.h"

#include <cmath>
#include <limits>

#include "adapter/PortLines.h"

namespace virn {

using namespace lines;

namespace {

constexpr double ShortestPeriodSeconds = 1e-9;
constexpr double NoTime = std::numeric_limits<double>::quiet_NaN();

}  // namespace

SimAdapter::SimAdapter(TickClock& clock, const SimSignal& signal, uint16_t base,
                       std::function<SimPanel()> panel)
    : clock_(clock),
      signal_(signal),
      base_(base),
      panel_(std::move(panel)),
      cellSeconds_(new double[SimMemorySize]),
      triggerSeconds_(NoTime) {
  for (int i = 0; i < SimMemorySize; ++i) cellSeconds_[i] = NoTime;
}

uint8_t SimAdapter::In(uint16_t address) {
  const uint16_t offset = static_cast<uint16_t>(address - base_);
  if (offset > ControlOffset) return 0xFF;
  if (Running()) CatchUp();
  if (offset == StatusOffset) [[likely]]
    return Status();
  return offset == DataOffset ? data_ : control_;
}

void SimAdapter::Out(uint16_t address, uint8_t value) {
  const uint16_t offset = static_cast<uint16_t>(address - base_);
  if (offset > ControlOffset) return;
  if (Running()) CatchUp();
  if (offset == DataOffset) {
    WriteData(value);
  } else if (offset == ControlOffset) {
    const bool strobe = (control_ & C0Strobe) != 0 && (value & C0Strobe) == 0;
    control_ = value;
    if (strobe) Advance();
  }
}

uint8_t SimAdapter::Status() const {
  const uint8_t byte = memory_[counter_];
  const uint8_t nibble = (data_ & D0NibbleSelect) != 0 ? byte >> 4 : byte & 0x0F;
  return static_cast<uint8_t>(S0to2Idle | (ready_ ? S3Ready : 0) | ((nibble << SampleNibbleShift) ^ S7SampleBusy));
}

void SimAdapter::WriteData(uint8_t value) {
  const uint8_t old = data_;
  data_ = value;
  // The read-out toggles only D0, which acts on nothing by itself.
  if (((old ^ value) & ~D0NibbleSelect) == 0) return;
  if ((old & D6Reset) != 0 && (value & D6Reset) == 0) Reset();
  const bool armLevels = (value & D1Arm) != 0 && (value & D7ReadOut) == 0;
  if (armed_ && !armLevels) Disarm();
  if (!armed_ && armLevels && (value & D6Reset) == 0) Arm();
  if ((old & HostTriggerLines) != HostTriggerLines && (value & HostTriggerLines) == HostTriggerLines)
    HostTrigger();
  if ((old & D2HostClock) == 0 && (value & D2HostClock) != 0) HostClockPulse();
}

void SimAdapter::Store(int address, double seconds) {
  memory_[address] = SimSample(signal_, panelInUse_.FullScaleVolts, seconds);
  cellSeconds_[address] = seconds;
}

void SimAdapter::CatchUp() {
  const double now = clock_.Seconds();
  if (phase_ == Phase::WaitTrigger) {
    for (double t = origin_ + static_cast<double>(next_) * period_; t <= now;
         t = origin_ + static_cast<double>(++next_) * period_) {
      const int v = SimSample(signal_, panelInUse_.FullScaleVolts, t);
      const bool crossed = next_ > 0 && previous_ < level_ && v >= level_;
      if (crossed || next_ >= SimAutoTriggerPeriods) {
        phase_ = Phase::Fill;
        origin_ = triggerSeconds_ = t;
        next_ = 0;
        break;
      }
      previous_ = v;
    }
  }
  if (phase_ == Phase::Fill) {
    for (; next_ < SimMemorySize; ++next_) {
      const double t = origin_ + static_cast<double>(next_) * period_;
      if (t > now) break;
      Store(static_cast<int>(next_), t);
    }
    if (next_ == SimMemorySize) {
      ready_ = true;
      phase_ = Phase::Done;
    }
  }
  if (phase_ == Phase::Ring) {
    // Index of the last sample due; after a long gap only the newest
    // memory-full matters.
    int64_t last = static_cast<int64_t>(std::floor((now - origin_) / period_));
    while (origin_ + static_cast<double>(last + 1) * period_ <= now) ++last;
    while (last >= 0 && origin_ + static_cast<double>(last) * period_ > now) --last;
    if (last + 1 - next_ > SimMemorySize) next_ = last + 1 - SimMemorySize;
    for (; next_ <= last; ++next_)
      Store(static_cast<int>((startAddress_ + next_) % SimMemorySize), origin_ + static_cast<double>(next_) * period_);
  }
}

void SimAdapter::Arm() {
  SimPanel panel = panel_ ? panel_() : SimPanel{};
  if (signal_.PeriodMs) panel.SamplePeriodMs = *signal_.PeriodMs;
  if (signal_.RangeVolts) panel.FullScaleVolts = *signal_.RangeVolts;
  if (signal_.StopMode) panel.StopMode = *signal_.StopMode;
  if (panel.FullScaleVolts <= 0) panel.FullScaleVolts = 1;
  panelInUse_ = panel;
  const double period = panel.SamplePeriodMs / 1000.0;
  period_ = std::isfinite(period) && period > ShortestPeriodSeconds ? period : ShortestPeriodSeconds;
  level_ = SimTriggerLevel(signal_, panel.FullScaleVolts);

  armed_ = true;
  ready_ = false;
  triggerSeconds_ = NoTime;
  origin_ = clock_.Seconds();
  next_ = 0;
  previous_ = 0;
  startAddress_ = counter_;
  phase_ = panel.StopMode ? Phase::Ring : Phase::WaitTrigger;
  CatchUp();
}

void SimAdapter::Disarm() {
  armed_ = false;
  if (phase_ == Phase::Ring) {
    StopRing();
    ready_ = false;  // stopped without a trigger: not a completed capture
  } else if (phase_ == Phase::HostClocked) {
    counter_ = startAddress_;  // read-out starts with the first clocked sample
  }
  phase_ = Phase::Idle;
}

void SimAdapter::Reset() {
  armed_ = false;
  phase_ = Phase::Idle;
  counter_ = 0;
}

void SimAdapter::HostTrigger() {
  if (!armed_) return;
  if (phase_ == Phase::WaitTrigger) {
    phase_ = Phase::Fill;
    origin_ = triggerSeconds_ = clock_.Seconds();
    next_ = 0;
    CatchUp();
  } else if (phase_ == Phase::Ring) {
    StopRing();
  }
}

// The ring stops with the counter at its oldest sample.
void SimAdapter::StopRing() {
  const int64_t taken = next_;
  counter_ = taken >= SimMemorySize ? static_cast<uint16_t>((startAddress_ + taken) % SimMemorySize)
                                    : startAddress_;
  ready_ = true;
  phase_ = Phase::Done;
}

void SimAdapter::HostClockPulse() {
  if (!armed_) return;
  if (phase_ != Phase::HostClocked) {
    phase_ = Phase::HostClocked;
    ready_ = false;
    counter_ = startAddress_;
  }
  Store(counter_, clock_.Seconds());
  Advance();
}

std::unique_ptr<Port> MakeSimAdapter(TickClock& clock, const SimSignal& signal, uint16_t base,
                                     std::function<SimPanel()> panel) {
  return std::make_unique<SimAdapter>(clock, signal, base, std::move(panel));
}

}  // namespace virn
