/*
 * Converts a record's period to a whole sample rate and its raw samples to volts.
 */
#include <cmath>
#include <limits>

#include "Formats.h"

namespace virn::convert {

std::uint32_t SampleRateHz(double samplePeriodMs, bool* clamped) {
  constexpr double MaxRate = std::numeric_limits<std::uint32_t>::max();
  // nearbyint rounds an exact half to the even neighbour in the default mode.
  double rate = samplePeriodMs > 0 ? std::nearbyint(1000.0 / samplePeriodMs) : MaxRate;
  bool limited = !(rate >= 1 && rate <= MaxRate);
  if (clamped) *clamped = limited;
  if (rate < 1) return 1;
  // Tested before the cast, because converting a double beyond the integer's range is undefined.
  if (!(rate <= MaxRate)) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rate);
}

float SampleVolts(std::uint8_t sample, int fullScaleVolts) {
  constexpr int Midscale = 128;
  constexpr double Steps = 256;
  // At 10 V full scale, sample 0 gives -5 V and 255 gives 127 * 10 / 256, about 4.96 V.
  return static_cast<float>((sample - Midscale) * (fullScaleVolts / Steps));
}

}  // namespace virn::convert
