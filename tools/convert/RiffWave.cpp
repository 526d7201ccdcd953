#include "Formats.h"

namespace virn::convert {

namespace {

void AppendLe32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void AppendLe16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::string RiffWaveBytes(const WaveformPair& pair, std::uint32_t sampleRateHz) {
  constexpr std::uint16_t FormatPcm = 1;
  constexpr std::uint16_t Channels = 1;
  constexpr std::uint16_t BitsPerSample = 8;  // unsigned, as the adapter delivers them
  constexpr std::uint32_t FmtChunkSize = 16;
  const auto dataSize = static_cast<std::uint32_t>(pair.Samples.size());
  // RIFF chunks are word aligned: an odd data chunk is followed by a pad byte.
  const std::uint32_t padded = dataSize + (dataSize & 1);

  std::string out;
  out.reserve(44 + padded);
  out += "RIFF";
  AppendLe32(out, 4 + (8 + FmtChunkSize) + (8 + padded));
  out += "WAVE";
  out += "fmt ";
  AppendLe32(out, FmtChunkSize);
  AppendLe16(out, FormatPcm);
  AppendLe16(out, Channels);
  AppendLe32(out, sampleRateHz);
  AppendLe32(out, sampleRateHz * Channels * (BitsPerSample / 8));  // bytes per second
  AppendLe16(out, Channels * (BitsPerSample / 8));                 // block align
  AppendLe16(out, BitsPerSample);
  out += "data";
  AppendLe32(out, dataSize);
  out.append(pair.Samples.begin(), pair.Samples.end());
  if (padded != dataSize) out += '\0';
  return out;
}

}  // namespace virn::convert
