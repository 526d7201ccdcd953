// The simulated input signal and its --sim description.
#include "sim/SimSignal.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace virn {

namespace {

// Zero volts sits mid-scale, so a full-scale range of 1 V covers -0.5 V to just under +0.5 V.
constexpr double CentreStep = 128;  // 0 V
constexpr double StepsPerFullScale = 256;

// White noise as a function of time, so every run on the same clock gives
// the same samples: a hash of the seed and the time in nanoseconds.
double NoiseAt(uint64_t seed, double seconds) {
  // Time is rounded to whole nanoseconds, so two calls within the same nanosecond get the same
  // noise. Multiplying the seed keeps neighbouring seeds far apart instead of one nanosecond of
  // shift from each other.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(std::llround(seconds * 1e9));
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  // The top 53 bits fit a double exactly; scaled by 2^-52 they run from 0 to just below 2, so -1
  // can occur and 1 cannot.
  return static_cast<double>(x >> 11) * 0x1.0p-52 - 1.0;  // -1 .. 1
}

// Every periodic shape crosses its centre line rising at phase 0.
double ShapeAt(SimSignal::Shape kind, double phase) {
  // Expects a phase from 0 up to but not including 1, which SimSignalVolts ensures.
  switch (kind) {
    case SimSignal::Shape::Sine: return std::sin(2 * std::numbers::pi * phase);
    case SimSignal::Shape::Square: return phase < 0.5 ? 1 : -1;
    case SimSignal::Shape::Triangle:
      // Rises to 1 at phase 0.25, falls through 0 at 0.5 to -1 at 0.75, then climbs back to 0.
      return phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
    // The jump from 1 to -1 lies at phase 0.5, which leaves the rising zero crossing at phase 0.
    case SimSignal::Shape::Sawtooth: return phase < 0.5 ? 2 * phase : 2 * phase - 2;
    default: return 0;
  }
}

// A zero or negative range counts as 1 V, so the sample and the trigger level never divide by zero
// and agree on the scale.
int UsableRange(int fullScaleVolts) { return fullScaleVolts > 0 ? fullScaleVolts : 1; }

}  // namespace

double SimSignalVolts(const SimSignal& s, double seconds) {
  double v = s.Offset;
  if (s.Kind == SimSignal::Shape::Noise) {
    v += s.Amplitude * NoiseAt(s.Seed, seconds);
  } else if (s.Kind != SimSignal::Shape::Dc) {
    // Only the fraction of a cycle matters: 2.25 cycles give phase 0.25. Taking the floor keeps
    // the phase non-negative for negative times too.
    const double cycles = s.FrequencyHz * seconds;
    v += s.Amplitude * ShapeAt(s.Kind, cycles - std::floor(cycles));
  }
  // Added noise uses its own stream, so a noisy shape's noise does not
  // repeat the noise shape's.
  if (s.NoiseLevel != 0) v += s.NoiseLevel * NoiseAt(s.Seed ^ 0x5A5A5A5A5A5A5A5Aull, seconds);
  return v;
}

uint8_t SimSample(const SimSignal& s, int fullScaleVolts, double seconds) {
  // With the default 1 V range, a 0.35 V peak gives 128 + 89.6 = 217.6, which rounds to sample
  // 218.
  const double steps = CentreStep + SimSignalVolts(s, seconds) * StepsPerFullScale / UsableRange(fullScaleVolts);
  const double rounded = std::floor(steps + 0.5);
  // The test is negated because every comparison with NaN is false. Both ends are clipped before
  // the cast, since converting an out-of-range double to uint8_t is undefined.
  if (!(rounded > 0)) return 0;  // NaN too
  return rounded >= 255 ? 255 : static_cast<uint8_t>(rounded);
}

double SimTriggerLevel(const SimSignal& s, int fullScaleVolts) {
  // Neither rounded nor clipped: an offset of 1 V on a 1 V range gives 384, which no sample can
  // reach, so the adapter then triggers only by its period limit or the host.
  return CentreStep + s.Offset * StepsPerFullScale / UsableRange(fullScaleVolts);
}

namespace {

bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "10x" fails, as do "inf" and overflowing values. The
  // output may be written even on failure, so callers pass a scratch variable.
  return end == text.c_str() + text.size() && std::isfinite(out);
}

// A frequency, with an optional k or M multiplier: "1000", "10k", "1.5M".
bool ParseFrequency(std::string text, double& out) {
  // Only a capital M means a million. A lone "k" leaves an empty text, which ParseNumber rejects.
  double scale = 1;
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) scale = 1e3, text.pop_back();
  else if (!text.empty() && text.back() == 'M') scale = 1e6, text.pop_back();
  if (!ParseNumber(text, out)) return false;
  out *= scale;
  // Checked again after scaling, because a finite number such as "1e308k" overflows here.
  return out > 0 && std::isfinite(out);
}

// Empty pieces are kept, so a doubled or trailing comma yields an empty item that ParseSimSignal
// can report.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Without a further comma the length is larger than what remains, and substr stops at the end
    // of the text.
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

bool ParseKey(const std::string& item, SimSignal& s, std::string& error) {
  const size_t eq = item.find('=');
  // Without '=' the position is npos, and adding 1 wraps to 0, so key and value are both the whole
  // item; a bare "freq" then fails as a bad number.
  const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
  auto bad = [&](const char* expected) {
    error = "bad item '" + item + "': " + expected;
    return false;
  };
  double x = 0;
  if (key == "freq") {
    if (!ParseFrequency(value, x)) return bad("expected a frequency in Hz above 0 (k and M allowed)");
    s.FrequencyHz = x;
  } else if (key == "amp") {
    if (!ParseNumber(value, x) || x < 0) return bad("expected a peak amplitude in volts, 0 or more");
    s.Amplitude = x;
  } else if (key == "offset") {
    if (!ParseNumber(value, x)) return bad("expected an offset in volts");
    s.Offset = x;
  } else if (key == "noise") {
    if (!ParseNumber(value, x) || x < 0) return bad("expected a peak noise level in volts, 0 or more");
    s.NoiseLevel = x;
  } else if (key == "seed") {
    // The limit is 2^53, up to which a double holds every whole number.
    if (!ParseNumber(value, x) || x < 0 || x != std::floor(x) || x > 9.007199254740992e15)
      return bad("expected a whole number, 0 or more");
    s.Seed = static_cast<uint64_t>(x);
  } else if (key == "period") {
    if (!ParseNumber(value, x) || !(x > 0)) return bad("expected a sample period in ms above 0");
    s.PeriodMs = x;
  } else if (key == "range") {
    // The bounds are tested before the cast to int; a fractional range such as 0.5 is refused.
    if (!ParseNumber(value, x) || x != std::floor(x) || x < 1 || x > 32767)
      return bad("expected a full-scale range in whole volts, 1 or more");
    s.RangeVolts = static_cast<int>(x);
  } else if (key == "mode") {
    if (value == "start") s.StopMode = false;
    else if (value == "stop") s.StopMode = true;
    else return bad("expected start or stop");
  } else {
    error = "unknown item '" + item + "' (freq, amp, offset, noise, seed, period, range, mode)";
    return false;
  }
  return true;
}

bool ParseShape(const std::string& item, SimSignal& s, std::string& error) {
  const size_t colon = item.find(':');
  const std::string name = item.substr(0, colon);
  // Kept apart from the value so that "sine:" is an error while "sine" is accepted.
  const bool hasValue = colon != std::string::npos;
  const std::string value = hasValue ? item.substr(colon + 1) : "";
  static constexpr struct {
    const char* Name;
    SimSignal::Shape Kind;
  } Shapes[] = {{"sine", SimSignal::Shape::Sine},         {"square", SimSignal::Shape::Square},
                {"triangle", SimSignal::Shape::Triangle}, {"sawtooth", SimSignal::Shape::Sawtooth},
                {"noise", SimSignal::Shape::Noise},       {"dc", SimSignal::Shape::Dc}};
  bool found = false;
  for (const auto& shape : Shapes)
    if (name == shape.Name) s.Kind = shape.Kind, found = true;
  if (!found) {
    error = "unknown signal '" + name + "' (sine, square, triangle, sawtooth, noise, dc)";
    return false;
  }
  // A bare name keeps the defaults: "sine" stays at 10000 Hz and "dc" at 0 V.
  if (!hasValue) return true;
  double x = 0;
  if (s.Kind == SimSignal::Shape::Noise) {
    error = "bad item '" + item + "': noise takes no value (use amp=V)";
    return false;
  }
  if (s.Kind == SimSignal::Shape::Dc) {
    if (!ParseNumber(value, x)) {
      error = "bad item '" + item + "': expected a level in volts";
      return false;
    }
    // The level is stored as the offset, the part SimSignalVolts uses for this shape, so a later
    // offset= replaces it.
    s.Offset = x;
    return true;
  }
  if (!ParseFrequency(value, x)) {
    error = "bad item '" + item + "': expected a frequency in Hz above 0 (k and M allowed)";
    return false;
  }
  s.FrequencyHz = x;
  return true;
}

}  // namespace

bool ParseSimSignal(const std::string& text, SimSignal& out, std::string& error) {
  // Parsing fills a local signal, so the caller's one is untouched on failure.
  SimSignal s;
  if (!text.empty()) {
    const std::vector<std::string> items = SplitItems(text);
    // Items apply from left to right and a later one wins: "sine:1000,freq=2k" ends at 2000 Hz. A
    // shape name after the first item is refused as an unknown key.
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string& item = items[i];
      if (item.empty()) {
        error = "empty item in '" + text + "'";
        return false;
      }
      // The first item names the shape unless it is already a key=value.
      const bool ok = i == 0 && item.find('=') == std::string::npos ? ParseShape(item, s, error)
                                                                    : ParseKey(item, s, error);
      if (!ok) return false;
    }
  }
  out = s;
  return true;
}

const char* SimSignalHelp() {
  // The defaults quoted in this text repeat the initialisers of SimSignal and must change with
  // them.
  return "  SHAPE[:VALUE][,KEY=VALUE]...   e.g. sine:1000  square:50,amp=0.3,noise=0.05\n"
         "                                      noise  dc:0.2  sine:2k,period=0.01\n"
         "  SHAPE   sine, square, triangle, sawtooth (VALUE: frequency in Hz, k and M\n"
         "          allowed), noise (uniform white noise of peak amp), dc (VALUE: level\n"
         "          in volts). The default is sine:10k,amp=0.35: five cycles in the\n"
         "          default 500-sample window at 1 us per sample.\n"
         "  freq=HZ      frequency of the periodic shapes\n"
         "  amp=V        peak amplitude in volts (default 0.35)\n"
         "  offset=V     centre line in volts (default 0)\n"
         "  noise=V      peak of uniform noise added to the shape (default 0)\n"
         "  seed=N       seed of the noise (default 1); the same seed, clock and keys\n"
         "               give the same samples\n"
         "  Volts become samples through the full-scale range: 0 V is sample 128 and\n"
         "  the range spans all 256 steps (1 V range: 256 steps per volt), clipped to\n"
         "  0..255, so the Up and Down keys act as the adapter's range switch.\n"
         "  The adapter's front panel follows the labels of the active channel; these\n"
         "  keys pin it instead:\n"
         "  period=MS    sample period in milliseconds (timebase)\n"
         "  range=V      full-scale range in volts\n"
         "  mode=start|stop  START: after arming, wait for a rising crossing of the\n"
         "               centre line (or the host trigger; with no crossing for 32767\n"
         "               periods it triggers anyway) and fill the memory; STOP: sample\n"
         "               continuously as a ring until the host trigger\n";
}

}  // namespace virn
