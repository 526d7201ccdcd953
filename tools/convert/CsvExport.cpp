/*
 * Builds the CSV text in one string: settings as comment lines, the column header, then a row per
 * sample. Numbers go through std::to_chars, which ignores the locale.
 */
#include <charconv>
#include <system_error>

#include "Cp437.h"
#include "Formats.h"

namespace virn::convert {

namespace {

// Twelve significant digits: every time a record can have (a three-decimal
// period times an index below 32768) without binary noise in the last places.
constexpr int TimeDigits = 12;

// Appends nothing if the number does not fit the buffer.
void AppendNumber(std::string& out, double value, std::chars_format format, int precision) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, format, precision);
  if (ec == std::errc()) out.append(text, end);
}

void AppendInteger(std::string& out, long value) {
  char text[24];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec == std::errc()) out.append(text, end);
}

}  // namespace

std::string CsvText(const WaveformPair& pair) {
  std::string out;
  // Only an estimate to save reallocations; the string grows if rows are longer.
  out.reserve(64 + pair.Samples.size() * 20);
  out += "# description: " + Cp437ToUtf8(pair.Description) + "\n";
  out += "# full scale volts: ";
  AppendInteger(out, pair.FullScaleVolts);
  out += "\n# sample period ms: ";
  AppendNumber(out, pair.SamplePeriodMs, std::chars_format::fixed, 3);
  out += "\n# samples: ";
  AppendInteger(out, static_cast<long>(pair.Samples.size()));
  out += "\n# stop mode: ";
  AppendInteger(out, pair.StopMode);
  out += "\ntime_s,sample\n";
  for (std::size_t i = 0; i < pair.Samples.size(); ++i) {
    // Each time is computed from its index, so rounding errors do not add up: index 3 at 0.5 ms
    // gives 0.0015. Very small times come out with an exponent, such as 1e-06.
    AppendNumber(out, static_cast<double>(i) * pair.SamplePeriodMs / 1000.0,
                 std::chars_format::general, TimeDigits);
    out += ',';
    AppendInteger(out, pair.Samples[i]);
    out += '\n';
  }
  return out;
}

}  // namespace virn::convert
