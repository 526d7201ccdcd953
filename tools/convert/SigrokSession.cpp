#include <zip.h>

#include <bit>
#include <cstring>
#include <memory>

#include "Formats.h"

namespace virn::convert {

namespace {

// The libsigrok release whose session layout (version 2, analog channels
// stored as float chunks) these files follow.
constexpr const char* SigrokVersion = "0.5.2";
constexpr const char* ChannelName = "CH1";
// With no logic channels in the session the first analog channel is number
// 1; its data is chunk 1 of device 1: "analog-1-<channel>-<chunk>".
constexpr const char* AnalogEntry = "analog-1-1-1";

std::string ZipProblem(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  return "cannot build the session archive: " + text;
}

struct ZipSourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Adds `data` (which must outlive the archive's close) as entry `name`.
bool AddEntry(zip_t* archive, const char* name, const std::string& data) {
  zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
  if (!source) return false;
  if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    return false;
  }
  return true;
}

}  // namespace

std::string SigrokSampleRateText(std::uint64_t hz) {
  constexpr std::uint64_t Kilo = 1000, Mega = 1000 * Kilo, Giga = 1000 * Mega;
  if (hz >= Giga && hz % Giga == 0) return std::to_string(hz / Giga) + " GHz";
  if (hz >= Mega && hz % Mega == 0) return std::to_string(hz / Mega) + " MHz";
  if (hz >= Kilo && hz % Kilo == 0) return std::to_string(hz / Kilo) + " kHz";
  return std::to_string(hz) + " Hz";
}

bool SigrokSessionBytes(const WaveformPair& pair, std::uint64_t sampleRateHz, std::string& bytes,
                        std::string& problem) {
  const std::string version = "2";
  const std::string metadata = std::string("[global]\n") + "sigrok version=" + SigrokVersion +
                               "\n\n[device 1]\n" +
                               "samplerate=" + SigrokSampleRateText(sampleRateHz) + "\n" +
                               "total analog=1\n" + "analog1=" + ChannelName + "\n";
  std::string analog;
  analog.reserve(pair.Samples.size() * 4);
  for (std::uint8_t s : pair.Samples) {
    auto word = std::bit_cast<std::uint32_t>(SampleVolts(s, pair.FullScaleVolts));
    for (int shift = 0; shift < 32; shift += 8) analog += static_cast<char>((word >> shift) & 0xFF);
  }

  // Built in a memory buffer, so that the caller decides where the bytes go.
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, ZipSourceFree> buffer(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) {
    problem = ZipProblem(&error);
    zip_error_fini(&error);
    return false;
  }
  zip_source_keep(buffer.get());  // the archive's close must leave the buffer to us
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(buffer.get());  // undo the keep
    problem = ZipProblem(&error);
    zip_error_fini(&error);
    return false;
  }
  bool added = AddEntry(archive, "version", version) && AddEntry(archive, "metadata", metadata) &&
               AddEntry(archive, AnalogEntry, analog);
  if (!added || zip_close(archive) < 0) {
    problem = ZipProblem(zip_get_error(archive));
    zip_discard(archive);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer.get(), &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      zip_source_open(buffer.get()) < 0) {
    problem = ZipProblem(zip_source_error(buffer.get()));
    return false;
  }
  bytes.assign(stat.size, '\0');
  zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), stat.size);
  zip_source_close(buffer.get());
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
    problem = "cannot build the session archive: short read of the archive buffer";
    return false;
  }
  return true;
}

}  // namespace virn::convert
