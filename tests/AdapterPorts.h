// Ports for the adapter-link tests: one that plays back status values, and
// one that lets a simulated adapter be attached after the rig (whose clock it
// needs) exists.
#pragma once
#include <cstdio>
#include <deque>
#include <memory>
#include <ostream>

#include "adapter/PortLines.h"
#include "platform/Port.h"
#include "shell/Program.h"
#include "sim/SimAdapter.h"
#include "TestRig.h"

namespace virn {

// "W 037A 06" / "R 0379 7F" in failure messages.
inline void PrintTo(const PortAccess& a, std::ostream* os) {
  char text[16];
  std::snprintf(text, sizeof text, "%c %04X %02X", a.Write ? 'W' : 'R', a.Address, a.Value);
  *os << text;
}

}  // namespace virn

namespace virn::test {

// Data and control latch what is written; status reads take the queued
// values in order, then `IdleStatus`.
class ScriptedStatusPort : public Port {
 public:
  uint8_t In(uint16_t address) override {
    if (address == Lpt1Base + lines::DataOffset) return Data;
    if (address == Lpt1Base + lines::ControlOffset) return Control;
    if (address != Lpt1Base + lines::StatusOffset) return 0xFF;
    if (Status.empty()) return IdleStatus;
    const uint8_t value = Status.front();
    Status.pop_front();
    return value;
  }
  void Out(uint16_t address, uint8_t value) override {
    if (address == Lpt1Base + lines::DataOffset) Data = value;
    if (address == Lpt1Base + lines::ControlOffset) Control = value;
  }
  std::deque<uint8_t> Status;
  uint8_t IdleStatus = 0x7F;
  uint8_t Data = 0, Control = 0;
};

using support::ForwardingPort;

// A started program instance on the simulated adapter at 0x378, whose front
// panel follows the active channel as in the program.
struct SimRig {
  explicit SimRig(const SimSignal& signal = SimSignal{}) : Rig(&Forward) {
    Sim = std::make_unique<SimAdapter>(*Rig.Clock, signal, Lpt1Base, [this] {
      const ChannelRecord& ch = Rig.P->Active();
      return SimPanel{ch.SamplePeriodMs, ch.FullScaleVolts, ch.StopMode != 0};
    });
    Forward.Inner = Sim.get();
    Rig.Start();
  }
  Program& P() { return *Rig.P; }
  ForwardingPort Forward;
  TestRig Rig;
  std::unique_ptr<SimAdapter> Sim;
};

inline PortAccess Rd(uint16_t address, uint8_t value) { return {false, address, value}; }
inline PortAccess Wr(uint16_t address, uint8_t value) { return {true, address, value}; }

}  // namespace virn::test
