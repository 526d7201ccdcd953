// The seven register sequences of the host side of the link. Each step is
// one byte access; apart from the idle state every write is derived from a
// value read back from the same register, so lines a primitive does not name
// keep whatever level they had.
#include "adapter/Protocol.h"

#include "adapter/PortLines.h"
#include "adapter/TimedWait.h"
#include "shell/Real48.h"

namespace virn {

using namespace lines;

namespace {

constexpr uint8_t Clear(uint8_t value, uint8_t bits) { return static_cast<uint8_t>(value & ~bits); }
constexpr uint8_t Set(uint8_t value, uint8_t bits) { return static_cast<uint8_t>(value | bits); }

}  // namespace

void AdapterIdle(Program& p) {
  p.M.Io.Out(p.ControlPort, IdleControl);
  p.M.Io.Out(p.PortBase, IdleData);
}

void AdapterResetPulse(Program& p) {
  Port& io = p.M.Io;
  uint8_t d = io.In(p.PortBase);
  uint8_t c = io.In(p.ControlPort);
  io.Out(p.PortBase, Set(d, D6Reset));
  io.Out(p.ControlPort, Clear(c, C1AutoFeed));  // pin 14 high
  io.Out(p.PortBase, Clear(d, D6Reset));
  io.Out(p.ControlPort, Set(c, C1AutoFeed));  // pin 14 low
}

void AdapterArm(Program& p) {
  AdapterResetPulse(p);
  Port& io = p.M.Io;
  uint8_t d = io.In(p.PortBase);
  io.Out(p.PortBase, Clear(Set(d, D1Arm), D6Reset | D7ReadOut));
}

void AdapterHostTrigger(Program& p) {
  Port& io = p.M.Io;
  io.Out(p.PortBase, Clear(io.In(p.PortBase), HostTriggerLines));
  const ChannelRecord& ch = p.Active();
  // In STOP mode the adapter must have filled its ring once before the
  // trigger stops it: a whole record of sample periods plus a margin.
  // The hold-off is handed over as a 6-byte real.
  if (ch.StopMode != 0) WaitSeconds(p, RoundToReal48(ch.SamplePeriodMs * ch.LastSampleIndex * 0.001 + 0.11));
  io.Out(p.PortBase, Set(io.In(p.PortBase), HostTriggerLines));
}

void AdapterClockTick(Program& p) {
  Port& io = p.M.Io;
  io.Out(p.PortBase, Clear(io.In(p.PortBase), D2HostClock));
  io.Out(p.PortBase, Set(io.In(p.PortBase), D2HostClock));
  WaitSeconds(p, p.HostClockSeconds);
}

bool AdapterReady(Program& p) { return (p.M.Io.In(p.StatusPort) & S3Ready) != 0; }

void AdapterReadSamples(Program& p, int16_t lastIndex) {
  Port& io = p.M.Io;
  const uint16_t dataPort = p.PortBase, statusPort = p.StatusPort, controlPort = p.ControlPort;
  io.Out(dataPort, Set(Clear(io.In(dataPort), D1Arm), D7ReadOut));
  if (p.Active().StopMode == 0) AdapterResetPulse(p);
  const uint8_t d = io.In(dataPort);
  const uint8_t c = io.In(controlPort);

  // The block holds SampleBlockSize samples; never store past its end.
  const int last = lastIndex < SampleBlockSize - 1 ? lastIndex : SampleBlockSize - 1;
  uint8_t* const samples = p.Active().SampleBuffer.get();
  const uint8_t lowNibble = Clear(d, D0NibbleSelect), highNibble = Set(d, D0NibbleSelect);
  const uint8_t strobeOn = Set(c, C0Strobe), strobeOff = Clear(c, C0Strobe);
  for (int i = 0; i <= last; ++i) {
    io.Out(dataPort, lowNibble);
    const uint8_t first = io.In(statusPort);
    io.Out(controlPort, strobeOn);  // pin 1 low
    io.Out(dataPort, highNibble);
    const uint8_t second = io.In(statusPort);
    samples[i] = DecodeSample(first, second);
    io.Out(controlPort, strobeOff);  // pin 1 high
  }
}

}  // namespace virn
