// The simulated VIRN adapter: sample memory, timebase, input signal and the
// port lines, behind the port interface. Advances on the shared clock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Port.h"

namespace virn {

struct SimSignal {
  enum class Shape { Sine, Square, Triangle, Sawtooth, Noise, Dc } Kind = Shape::Sine;
  double FrequencyHz = 0;  // 0: chosen from the timebase to show a few cycles
  double Amplitude = 100;  // in sample steps, peak
  double Offset = 128;     // sample value of the centre line
  double NoiseLevel = 0;   // in sample steps, peak
};

// The adapter's front-panel settings: what its timebase, range and
// START/STOP switch are set to.
struct SimPanel {
  double SamplePeriodMs = 0.001;
  int FullScaleVolts = 1;
  bool StopMode = false;
};

// "sine:1000", "square:50,amp=80,offset=128,noise=5", "noise", "dc:200" ...
bool ParseSimSignal(const std::string& text, SimSignal& out, std::string& error);
// The --sim syntax, for --help.
const char* SimSignalHelp();

std::unique_ptr<Port> MakeSimAdapter(TickClock& clock, const SimSignal& signal, uint16_t base,
                                     std::function<SimPanel()> panel);

}  // namespace virn
