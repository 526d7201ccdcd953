// The simulated VIRN adapter: sample memory, timebase, input signal and the
// port lines, behind the port interface. Advances on the shared clock,
// catching up whenever its port is touched.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Port.h"
#include "sim/SimSignal.h"

namespace virn {

// The adapter's front-panel settings: what its timebase, range and
// START/STOP switch are set to.
struct SimPanel {
  double SamplePeriodMs = 0.001;
  int FullScaleVolts = 1;
  bool StopMode = false;
};

constexpr int SimMemorySize = 32767;
// START mode without a crossing of the centre line triggers anyway after
// this many sample periods, as a scope's auto trigger does.
constexpr int SimAutoTriggerPeriods = 32767;
// Register levels before the host writes anything: as a BIOS leaves a
// printer port (data 0, nInit high and nSelectIn asserted).
constexpr uint8_t SimPowerOnData = 0x00, SimPowerOnControl = 0x0C;

class SimAdapter : public Port {
 public:
  SimAdapter(TickClock& clock, const SimSignal& signal, uint16_t base, std::function<SimPanel()> panel);

  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;

  // What the device holds, for tests and diagnostics.
  uint16_t Counter() const { return counter_; }
  uint8_t Memory(int address) const { return memory_[address]; }
  // When a memory cell was last sampled on the shared clock; NaN if never.
  double CellSeconds(int address) const { return cellSeconds_[address]; }
  bool Ready() const { return ready_; }
  bool Armed() const { return armed_; }
  // The panel in force for the capture armed last.
  const SimPanel& Panel() const { return panelInUse_; }
  // When the last START capture triggered; NaN if none did.
  double TriggerSeconds() const { return triggerSeconds_; }

 private:
  // The phases that run on the timebase come first: one comparison per
  // access tells whether the device must catch up with the clock.
  enum class Phase { WaitTrigger, Fill, Ring, Idle, HostClocked, Done };

  bool Running() const { return phase_ <= Phase::Ring; }
  void Advance() { counter_ = counter_ + 1 == SimMemorySize ? 0 : static_cast<uint16_t>(counter_ + 1); }
  void CatchUp();
  void Store(int address, double seconds);
  void WriteData(uint8_t value);
  void Arm();
  void Disarm();
  void Reset();
  void HostTrigger();
  void HostClockPulse();
  void StopRing();
  uint8_t Status() const;

  TickClock& clock_;
  SimSignal signal_;
  uint16_t base_;
  std::function<SimPanel()> panel_;

  uint8_t data_ = SimPowerOnData, control_ = SimPowerOnControl;
  uint8_t memory_[SimMemorySize] = {};
  std::unique_ptr<double[]> cellSeconds_;
  uint16_t counter_ = 0;
  bool ready_ = false, armed_ = false;
  Phase phase_ = Phase::Idle;

  SimPanel panelInUse_;
  double period_ = 1e-6;  // seconds per sample of the capture in progress
  double level_ = 128;    // trigger level in steps
  double origin_ = 0;     // time of sample index 0 of the timebase in use
  int64_t next_ = 0;      // next sample index on that timebase
  int previous_ = 0;      // last sample value seen while waiting for the trigger
  uint16_t startAddress_ = 0;  // ring / host-clocked capture: first cell written
  double triggerSeconds_;
};

std::unique_ptr<Port> MakeSimAdapter(TickClock& clock, const SimSignal& signal, uint16_t base,
                                     std::function<SimPanel()> panel);

}  // namespace virn
