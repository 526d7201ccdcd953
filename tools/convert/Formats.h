// The converter's three output formats, each built in memory from a loaded
// waveform pair: CSV text, a RIFF/WAVE PCM file and a sigrok session.
#pragma once
#include <cstdint>
#include <string>

#include "WaveformPair.h"

namespace virn::convert {

// Samples per second of a record, 1000 / SamplePeriodMs rounded to the
// nearest integer (an exact half to the even one) and held to the
// 1..4294967295 a RIFF/WAVE header can carry; `clamped` tells whether the
// limit changed the value.
std::uint32_t SampleRateHz(double samplePeriodMs, bool* clamped = nullptr);

// Volts of a sample, reading the adapter as an offset-binary 8-bit
// converter across its full scale: 128 is 0 V and one step is
// FullScaleVolts / 256, so 0 is -FullScaleVolts/2 and 255 is one step
// below +FullScaleVolts/2 (the middle of the screen is 0 V).
float SampleVolts(std::uint8_t sample, int fullScaleVolts);

// Comment lines with the settings, a "time_s,sample" header and one
// "time,raw value" line per sample; always '.' as the decimal point.
std::string CsvText(const WaveformPair& pair);

// RIFF/WAVE, PCM, mono, 8-bit unsigned, the sample bytes as the data chunk.
std::string RiffWaveBytes(const WaveformPair& pair, std::uint32_t sampleRateHz);

// The sample rate as libsigrok writes it in a session's metadata ("1 MHz",
// "250 kHz", "333333 Hz").
std::string SigrokSampleRateText(std::uint64_t hz);

// A sigrok session file (format version 2): the zip entries "version",
// "metadata" and one analog channel CH1 in "analog-1-1-1", little-endian
// float32 volts (see SampleVolts). False with `problem` set when the zip
// cannot be built.
bool SigrokSessionBytes(const WaveformPair& pair, std::uint64_t sampleRateHz, std::string& bytes,
                        std::string& problem);

}  // namespace virn::convert
