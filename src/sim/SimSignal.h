// The input signal of the simulated adapter: a waveform in volts, turned
// into sample bytes by the adapter's input range, and the --sim text that
// describes it (which may also pin the adapter's front-panel settings).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace virn {

struct SimSignal {
  enum class Shape { Sine, Square, Triangle, Sawtooth, Noise, Dc } Kind = Shape::Sine;
  double FrequencyHz = 10000;  // periodic shapes
  double Amplitude = 0.35;     // volts, peak (the noise shape: peak of its noise)
  double Offset = 0;           // volts of the centre line (the dc shape: its level)
  double NoiseLevel = 0;       // volts, peak of uniform noise added to the shape
  uint64_t Seed = 1;           // of the deterministic noise
  // Front-panel settings pinned by the --sim text; unset ones follow the
  // program's labels of the active channel.
  std::optional<double> PeriodMs;
  std::optional<int> RangeVolts;
  std::optional<bool> StopMode;
};

// The signal in volts at `seconds` on the shared clock.
double SimSignalVolts(const SimSignal& signal, double seconds);
// The sample byte the adapter takes at `seconds` with a full-scale range of
// `fullScaleVolts`: 0 V is 128, the range spans all 256 steps, clipped.
uint8_t SimSample(const SimSignal& signal, int fullScaleVolts, double seconds);
// The level the self-trigger looks for: the signal's centre line, in steps.
double SimTriggerLevel(const SimSignal& signal, int fullScaleVolts);

// "sine:1000", "square:50,amp=0.3,offset=0,noise=0.05", "noise", "dc:0.2";
// the empty text is the default signal. On error: false and a line naming
// the bad item.
bool ParseSimSignal(const std::string& text, SimSignal& out, std::string& error);
// The --sim syntax, for --help.
const char* SimSignalHelp();

}  // namespace virn
