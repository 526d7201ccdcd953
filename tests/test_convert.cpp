// virn-convert: the description reader, the rate and volts rules, and the
// built tool run on waveform pairs made here: CSV, RIFF/WAVE and sigrok
// outputs read back byte by byte, and bad input refused without a trace.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/ConvertCommand.h"
#include "convert/Formats.h"
#include "convert/WaveformPair.h"

namespace fs = std::filesystem;
using namespace virn::convert;

namespace {

// Checks a waveform converter at two levels. One group of tests calls its parsing, scaling and
// option functions directly. The other runs the built tool through the shell in a temporary folder
// and inspects its exit code, its messages and the files left behind. The tool tests write a pair
// of input files from a description text and a predictable byte pattern, run the tool, then decode
// the CSV, WAV or zip output with small helpers that share no code with the converter. Optional
// checks with sox and sigrok-cli come last in their tests, so a machine without them still runs
// the byte checks.
std::string Dsc(const std::string& description, const std::string& graticule,
                const std::string& volts, const std::string& period, const std::string& last,
                const std::string& stop) {
  return description + "\r\n" + graticule + "\r\n" + volts + "\r\n" + period + "\r\n" + last +
         "\r\n" + stop + "\r\n";
}

// Since 37 is odd, each run of 256 samples holds every byte value once, so values above 127 are
// covered too. The i / 256 term shifts each block by one: sample 0 is 0 and sample 256 is 1.
// Output that repeats or swaps blocks therefore cannot match by chance.
std::string Pattern(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 37 + i / 256) & 0xFF);
  return bytes;
}

// The tool name goes to the shell unquoted, so pass plain command names only. The redirection
// keeps the probe silent in the test log.
bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Exit stays negative unless the shell ended normally, so it cannot be mistaken for a real exit
// code, which lies in 0..255.
struct RunResult {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// Reads in binary so that CR, LF and zero bytes arrive unchanged. A file that cannot be opened
// gives an empty string, which the callers' size or content checks then report.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command line in `dir`, capturing its exit code and both streams.
RunResult RunIn(const fs::path& dir, const std::string& command) {
  fs::path out = dir / ".run-out", err = dir / ".run-err";
  // Only the two folder-derived paths and the cd target are quoted here. The command is pasted as
  // it is, so the caller quotes its parts and the shell splits its arguments. The redirections
  // belong to the command after &&, and their paths are absolute because dir is.
  std::string line = "cd " + Quote(dir.string()) + " && " + command + " >" + Quote(out.string()) +
                     " 2>" + Quote(err.string());
  int status = std::system(line.c_str());
  RunResult r;
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = Slurp(out);
  r.Err = Slurp(err);
  // The capture files live in the folder under test, so they must go before a test lists it;
  // otherwise Entries() would show them as leftovers of the tool.
  fs::remove(out);
  fs::remove(err);
  return r;
}

// Splits at LF only, so a CR would stay on the line and fail an exact comparison. A final LF adds
// no empty line and empty text gives no lines, which lets the size count messages on the error
// stream.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each byte passes through uint8_t first, because a plain char may be signed and 0xFF would then
// spread ones over the higher bytes. The top byte is widened to 32 unsigned bits before its shift,
// as 128 << 24 does not fit an int. The caller ensures that four bytes exist at the offset.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// The zip entry `name` of the archive at `path`; empty when absent.
bool ReadZipEntry(const fs::path& path, const char* name, std::string& bytes) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return false;
  zip_stat_t st;
  // When the entry is missing, bytes keeps what the caller passed in and only the false result
  // tells of it. The size found here sets the buffer length for the read below.
  bool ok = zip_stat(archive, name, 0, &st) == 0;
  if (ok) {
    zip_file_t* f = zip_fopen(archive, name, 0);
    bytes.assign(st.size, '\0');
    // A short read counts as a failure, so true means that the whole uncompressed entry is in
    // bytes.
    ok = f && zip_fread(f, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
    if (f) zip_fclose(f);
  }
  // Closes the archive without writing anything back, so the file under test stays as the tool
  // left it.
  zip_discard(archive);
  return ok;
}

// Gives each test its own empty folder, holding the input pair and whatever the tool writes.
// Relative names in the tool's arguments resolve there, because Convert() changes into it first.
class ConvertTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("virn-convert-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup cannot turn a passing test into
    // a failing one.
    fs::remove_all(dir_, ec);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before the tool starts.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  RunResult Convert(const std::string& args) const {
    return RunIn(dir_, Quote(VIRN_CONVERT_BINARY) + " " + args);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // Directory iteration has no fixed order; sorting makes the lists comparable with each other
    // and with literal ones.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

}  // namespace

// ---- the description file ----

TEST(ConvertDescription, ReadsTheSixLinesAndAppliesTheLoadBounds) {
  struct Case {
    std::string text;
    int graticule, volts;
    double period;
    int last, stop;
  };
  const Case cases[] = {
      {Dsc("Mains hum", "-1", "5", "0.001", "32766", "-1"), -1, 5, 0.001, 32766, -1},
      {Dsc("x", "0", "50", "20.000", "8191", "0"), 0, 50, 20.0, 8191, 0},
      // The program's lower bounds: 4096 samples, 1 microsecond.
      {Dsc("x", "1", "1", "0.0005", "100", "0"), 1, 1, 0.001, 4095, 0},
      // Tokens: leading blanks and tabs skipped, text after the number ignored,
      // LF-only line ends, a sign and an exponent.
      {"d\n  \t7 trailing words\n+2\n1.5E2\n 16383\n-1", 7, 2, 150.0, 16383, -1},
      // Numbers may sit on later lines: blank lines are skipped like blanks.
      {"d\r\n\r\n3\r\n4\r\n0.250\r\n4095\r\n0\r\n", 3, 4, 0.25, 4095, 0},
      // A file that ends early: missing integers read as 0 (stop mode here).
      {"d\r\n0\r\n1\r\n0.002\r\n4095\r\n", 0, 1, 0.002, 4095, 0},
  };
  for (const Case& c : cases) {
    WaveformPair pair;
    std::string problem;
    ASSERT_TRUE(ParseDescription(c.text, pair, problem)) << c.text << ": " << problem;
    EXPECT_EQ(pair.GraticuleOn, c.graticule) << c.text;
    EXPECT_EQ(pair.FullScaleVolts, c.volts) << c.text;
    EXPECT_DOUBLE_EQ(pair.SamplePeriodMs, c.period) << c.text;
    EXPECT_EQ(pair.LastSampleIndex, c.last) << c.text;
    EXPECT_EQ(pair.StopMode, c.stop) << c.text;
  }
}

TEST(ConvertDescription, DescriptionIsTheWholeFirstLineUpTo255Characters) {
  WaveformPair pair;
  std::string problem;
  std::string longText(300, 'a');
  // Index 254 is the last of the 255 characters kept. The marker there shows a cut made one
  // character too early, which a run of equal letters would reveal only by its length.
  longText[254] = 'Z';
  ASSERT_TRUE(ParseDescription(Dsc(longText, "0", "1", "0.001", "4095", "0"), pair, problem));
  EXPECT_EQ(pair.Description, longText.substr(0, 255));
  // The same pair is parsed into again, so the new description has to replace the long one rather
  // than add to it. Blanks at both ends and doubled blanks inside are kept.
  ASSERT_TRUE(ParseDescription(Dsc("  two  words ", "0", "1", "0.001", "4095", "0"), pair,
                               problem));
  EXPECT_EQ(pair.Description, "  two  words ");
}

TEST(ConvertDescription, RefusesWhatIsNotARecord) {
  struct Case {
    std::string text;
    std::string expected;  // part of the message
  };
  // The limit counts samples, not the index: last index 32767 means 32768 samples and is refused,
  // while 32766 gives 32767 and is accepted in the test above. A missing period is an error too,
  // unlike a missing stop mode, which reads as 0.
  const Case cases[] = {
      {Dsc("x", "0", "1", "abc", "4095", "0"), "line 4 (sample period): \"abc\" is not a valid"},
      {Dsc("x", "0", "1", "1,5", "4095", "0"), "line 4 (sample period)"},
      {Dsc("x", "0", "1", "1.", "4095", "0"), "line 4 (sample period)"},
      {Dsc("x", "zero", "1", "0.001", "4095", "0"), "line 2 (graticule): \"zero\""},
      {Dsc("x", "0", "5V", "0.001", "4095", "0"), "line 3 (full-scale volts): \"5V\""},
      {Dsc("x", "0", "1", "0.001", "4095.0", "0"), "line 5 (last sample index)"},
      {Dsc("x", "0", "1", "0.001", "4095", "yes"), "line 6 (stop mode)"},
      {Dsc("x", "0", "40000", "0.001", "4095", "0"), "outside -32768..32767"},
      {Dsc("x", "0", "1", "0.001", "32767", "0"), "32768 samples, more than 32767"},
      {Dsc("x", "0", "1", "0.000", "4095", "0"), "not above zero"},
      {Dsc("x", "0", "1", "0", "4095", "0"), "not above zero"},
      {Dsc("x", "0", "1", "-0.010", "4095", "0"), "not above zero"},
      {Dsc("x", "0", "1", "1e999", "4095", "0"), "out of range"},
      {"only a description\r\n", "sample period (line 4) is missing"},
      {"", "sample period (line 4) is missing"},
  };
  for (const Case& c : cases) {
    WaveformPair pair;
    std::string problem;
    EXPECT_FALSE(ParseDescription(c.text, pair, problem)) << c.text;
    EXPECT_NE(problem.find(c.expected), std::string::npos) << c.text << " gave: " << problem;
  }
}

// ---- rate and volts ----

TEST(ConvertScale, SampleRateIsTheRoundedInverseOfThePeriodHeldToWavLimits) {
  struct Case {
    double periodMs;
    std::uint32_t hz;
    bool clamped;
  };
  // The rate is 1000 / period in ms: 0.003 gives 333333.33, so 333333. Clamping is judged after
  // rounding: 1500 ms is 0.67 Hz and rounds to 1 unclamped, while 2000 ms is 0.5 Hz, rounds to the
  // even 0 and has to be raised to 1.
  const Case cases[] = {
      {0.001, 1000000, false}, {0.010, 100000, false}, {0.003, 333333, false},
      {0.5, 2000, false},      {1000.0, 1, false},     {400.0, 2, false},  // 2.5 to the even 2
      {1500.0, 1, false},      {2000.0, 1, true},      {5000.0, 1, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so the test passes only if the function writes
    // it in both cases, not just when it clamps.
    bool clamped = !c.clamped;
    EXPECT_EQ(SampleRateHz(c.periodMs, &clamped), c.hz) << c.periodMs;
    EXPECT_EQ(clamped, c.clamped) << c.periodMs;
  }
}

TEST(ConvertScale, VoltsAreOffsetBinaryAcrossTheFullScale) {
  struct Case {
    int sample, fullScale;
    float volts;
  };
  // Volts are (sample - 128) * full scale / 256, so the full scale is the whole span and not the
  // peak. Sample 0 at 5 V is -128 * 5 / 256 = -2.5, and sample 255 at 256 V is 127, one step short
  // of +128.
  const Case cases[] = {
      {128, 5, 0.0f}, {0, 5, -2.5f}, {255, 256, 127.0f}, {129, 1, 1.0f / 256}, {0, 50, -25.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(SampleVolts(static_cast<std::uint8_t>(c.sample), c.fullScale), c.volts)
        << c.sample << " at " << c.fullScale << " V";
}

TEST(ConvertScale, SigrokRateTextUsesTheLargestExactUnit) {
  EXPECT_EQ(SigrokSampleRateText(1000000), "1 MHz");
  EXPECT_EQ(SigrokSampleRateText(100000), "100 kHz");
  // 333333 is no whole multiple of 1000, so it stays in Hz; a shorter kHz text would lose digits.
  EXPECT_EQ(SigrokSampleRateText(333333), "333333 Hz");
  EXPECT_EQ(SigrokSampleRateText(1), "1 Hz");
}

// ---- options ----

TEST(ConvertOptionsTest, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--csv"},                             // no name
      {"P"},                                 // no output
      {"--bogus", "P"},                      // unknown option
      {"--csv", "P", "Q"},                   // two names
      {"--csv=", "P"},                       // empty output name
      {"--csv=same", "--wav=same", "P"},     // one file for two outputs
      {"--sr=P.csv", "--csv", "P.DSC"},      // the same by default name
  };
  for (const auto& args : bad) {
    ConvertOptions options;
    std::string problem;
    EXPECT_FALSE(ParseConvertOptions(args, options, problem)) << args.front();
    EXPECT_FALSE(problem.empty());
  }
  ConvertOptions options;
  std::string problem;
  // A bare --sr sets Wanted but leaves Path empty, which stands for the default name. After --, an
  // argument is the record name even if it begins with a dash.
  ASSERT_TRUE(ParseConvertOptions({"--csv=out.txt", "--sr", "--", "-odd"}, options, problem));
  EXPECT_EQ(options.Name, "-odd");
  EXPECT_EQ(options.Csv.Path, "out.txt");
  EXPECT_TRUE(options.Sr.Wanted);
  EXPECT_TRUE(options.Sr.Path.empty());
  EXPECT_FALSE(options.Wav.Wanted);
}

TEST_F(ConvertTool, HelpAndBadOptionsExitCodes) {
  RunResult help = Convert("--help");
  EXPECT_EQ(help.Exit, 0);
  EXPECT_NE(help.Out.find("Usage: virn-convert"), std::string::npos);
  for (const char* args : {"--bogus P", "P", "--csv", "--wav=x --sr=x P"}) {
    RunResult r = Convert(args);
    // Exit code 2 is for a bad command line; the tests further down expect 1 when the files
    // themselves cause the failure.
    EXPECT_EQ(r.Exit, 2) << args;
    EXPECT_EQ(Lines(r.Err).size(), 1u) << args << ": " << r.Err;
  }
}

// ---- round trips through the tool ----

TEST_F(ConvertTool, CsvHoldsTheSettingsAndEverySampleWithItsTime) {
  const std::string samples = Pattern(4096);
  // Byte 0x82 has to come out as é and 0xE6 as the micro sign, as in code page 437, because the
  // CSV is expected in UTF-8.
  Write("HUM.DSC", Dsc("Caf\x82 50 Hz \xE6s", "-1", "5", "0.010", "4095", "-1"));
  Write("HUM.WAV", samples);
  RunResult r = Convert("--csv HUM");
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Err, "");

  std::vector<std::string> lines = Lines(Slurp(dir_ / "HUM.csv"));
  ASSERT_EQ(lines.size(), 6 + samples.size());
  EXPECT_EQ(lines[0], "# description: Caf\u00e9 50 Hz \u00b5s");
  EXPECT_EQ(lines[1], "# full scale volts: 5");
  EXPECT_EQ(lines[2], "# sample period ms: 0.010");
  EXPECT_EQ(lines[3], "# samples: 4096");
  EXPECT_EQ(lines[4], "# stop mode: -1");
  EXPECT_EQ(lines[5], "time_s,sample");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string& line = lines[6 + i];
    std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    double time = 0;
    int value = -1;
    auto t = std::from_chars(line.data(), line.data() + comma, time);
    auto v = std::from_chars(line.data() + comma + 1, line.data() + line.size(), value);
    // Comparing the end pointers ensures that each field is a number to its last character, so
    // stray blanks or a CR before the line end fail here.
    ASSERT_TRUE(t.ec == std::errc() && t.ptr == line.data() + comma) << line;
    ASSERT_TRUE(v.ec == std::errc() && v.ptr == line.data() + line.size()) << line;
    EXPECT_EQ(value, static_cast<std::uint8_t>(samples[i])) << "sample " << i;
    // The period is in milliseconds and the column in seconds, hence the division by 1000. The
    // tolerance allows only for floating-point rounding.
    EXPECT_NEAR(time, i * 0.010 / 1000, 1e-15) << "sample " << i;
  }
  // The value check above would accept any spelling of a time, so the text itself is pinned for
  // two samples: index 1 at 0.01 ms, and index 4095 at 40.95 ms.
  EXPECT_EQ(lines[6 + 1].substr(0, lines[7].find(',')), "1e-05");
  EXPECT_EQ(lines.back().substr(0, lines.back().find(',')), "0.04095");
}

TEST_F(ConvertTool, WavHeaderCarriesRateAndLengthAndTheBytesAsData) {
  // 4097 samples: an odd data chunk, padded to a word.
  const std::string samples = Pattern(4097);
  Write("TONE.DSC", Dsc("tone", "0", "1", "0.020", "4096", "0"));
  // The record length comes from the description, so bytes beyond 4097 in the sample file have to
  // be ignored, whereas too few are an error in a later test.
  Write("TONE.WAV", samples + "extra bytes past the record are not samples");
  RunResult r = Convert("--wav=tone-audio.wav TONE.DSC");
  ASSERT_EQ(r.Exit, 0) << r.Err;

  const std::string wav = Slurp(dir_ / "tone-audio.wav");
  // The 44 header bytes are followed by 4097 samples and one pad byte, 4142 in all.
  ASSERT_EQ(wav.size(), 44u + 4098u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes but counts the pad byte: 4142 - 8 = 4134. The
  // data size checked further down leaves the pad out and stays 4097.
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le16(wav, 20), 1);       // PCM
  EXPECT_EQ(Le16(wav, 22), 1);       // mono
  EXPECT_EQ(Le32(wav, 24), 50000u);  // 1 / 0.020 ms
  EXPECT_EQ(Le32(wav, 28), 50000u);  // bytes per second
  EXPECT_EQ(Le16(wav, 32), 1);       // block align
  EXPECT_EQ(Le16(wav, 34), 8);       // bits per sample
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Le32(wav, 40), 4097u);
  EXPECT_EQ(wav.substr(44, 4097), samples);
  EXPECT_EQ(wav[44 + 4097], '\0');

  if (!OnPath("sox")) GTEST_SKIP() << "sox not installed: header checked by hand only";
  RunResult rate = RunIn(dir_, "sox --i -r tone-audio.wav");
  RunResult length = RunIn(dir_, "sox --i -s tone-audio.wav");
  EXPECT_EQ(rate.Exit, 0) << rate.Err;
  EXPECT_EQ(rate.Out, "50000\n");
  EXPECT_EQ(length.Out, "4097\n");
}

TEST_F(ConvertTool, SlowRecordsGetTheLowestWavRateAndANote) {
  // A period of 5000 ms is 0.2 Hz, below the lowest whole rate. The tool still succeeds, but says
  // on the error stream that the file carries 1 Hz.
  Write("LOG.DSC", Dsc("logging", "0", "1", "5000.000", "4095", "0"));
  Write("LOG.WAV", Pattern(4096));
  RunResult r = Convert("--wav LOG");
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_NE(r.Err.find("LOG.wav: note:"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("1 Hz"), std::string::npos) << r.Err;
  EXPECT_EQ(Le32(Slurp(dir_ / "LOG.wav"), 24), 1u);
}

TEST_F(ConvertTool, SigrokSessionHoldsMetadataAndFloatVolts) {
  const std::string samples = Pattern(8192);
  Write("SCOPE.DSC", Dsc("scope", "-1", "5", "0.010", "8191", "0"));
  Write("SCOPE.WAV", samples);
  RunResult r = Convert("--sr SCOPE");
  ASSERT_EQ(r.Exit, 0) << r.Err;
  const fs::path sr = dir_ / "SCOPE.sr";

  std::string version, metadata, analog;
  ASSERT_TRUE(ReadZipEntry(sr, "version", version));
  ASSERT_TRUE(ReadZipEntry(sr, "metadata", metadata));
  ASSERT_TRUE(ReadZipEntry(sr, "analog-1-1-1", analog));
  EXPECT_EQ(version, "2");
  EXPECT_EQ(metadata,
            "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=100 kHz\n"
            "total analog=1\nanalog1=CH1\n");
  ASSERT_EQ(analog.size(), 4 * samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The entry holds raw 32-bit floats in little-endian order. Le32 builds the bit pattern
    // whatever the host's byte order, and bit_cast reads it as a float without changing a bit.
    float v = std::bit_cast<float>(Le32(analog, 4 * i));
    // Exact equality is sound here: the product is a whole number of at most 640 in size, and
    // dividing by 256 changes only the exponent, so a float holds the result without rounding.
    ASSERT_EQ(v, (static_cast<std::uint8_t>(samples[i]) - 128) * 5.0f / 256) << "sample " << i;
  }

  if (!OnPath("sigrok-cli")) GTEST_SKIP() << "sigrok-cli not installed";
  RunResult show = RunIn(dir_, "sigrok-cli -i SCOPE.sr --show");
  EXPECT_EQ(show.Exit, 0) << show.Err;
  EXPECT_NE(show.Out.find("Samplerate: 100000"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("CH1: analog"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("Analog sample count: 8192"), std::string::npos) << show.Out;

  // sigrok's own reading of the values, six digits.
  RunResult csv = RunIn(dir_, "sigrok-cli -i SCOPE.sr -O csv");
  ASSERT_EQ(csv.Exit, 0) << csv.Err;
  std::vector<double> values;
  for (const std::string& line : Lines(csv.Out)) {
    double v = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
    // Keeps only lines that are a number from end to end, which drops comments and column
    // headings. The size check below then shows whether a sample was lost or a heading was
    // counted.
    if (ec == std::errc() && end == line.data() + line.size()) values.push_back(v);
  }
  ASSERT_EQ(values.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    ASSERT_NEAR(values[i], (static_cast<std::uint8_t>(samples[i]) - 128) * 5.0 / 256, 1e-5)
        << "sample " << i;
}

TEST_F(ConvertTool, FindsPairFilesWhoseNamesDifferInCase) {
  Write("mixed.dsc", Dsc("lower-case pair", "0", "1", "0.001", "4095", "0"));
  Write("Mixed.Wav", Pattern(4096));
  // The given name matches neither file's spelling, and the two files differ from each other as
  // well, so both lookups have to ignore case.
  RunResult r = Convert("--csv=out.csv MIXED");
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(Lines(Slurp(dir_ / "out.csv")).size(), 6u + 4096u);
}

TEST_F(ConvertTool, AnOutputNeverReplacesAnInputFile) {
  // A pair saved in lower case: the default WAV output is the sample file.
  const std::string samples = Pattern(4096);
  Write("low.dsc", Dsc("x", "0", "1", "0.001", "4095", "0"));
  Write("low.wav", samples);
  RunResult r = Convert("--csv --wav low");
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Err.find("low.wav"), std::string::npos) << r.Err;
  EXPECT_EQ(Slurp(dir_ / "low.wav"), samples);
  // The CSV was asked for as well and clashes with nothing, yet it must not remain: one refused
  // output means that none is left.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"low.dsc", "low.wav"}));
}

TEST_F(ConvertTool, BadInputIsOneLineNamingTheFileAndLeavesNoOutput) {
  const std::string good = Dsc("x", "0", "1", "0.010", "4095", "0");
  struct Case {
    const char* what;
    const char* dsc;  // nullptr: no file
    std::string dscText;
    const char* wav;
    std::string wavBytes;
    std::string file, problem;  // expected in the message
  };
  const Case cases[] = {
      {"no description file", nullptr, "", "P.WAV", Pattern(4096), "P.DSC", "No such file"},
      {"no sample file", "P.DSC", good, nullptr, "", "P.WAV", "No such file"},
      {"short sample file", "P.DSC", good, "P.WAV", Pattern(4095), "P.WAV",
       "holds 4095 sample bytes, 4096 expected"},
      {"garbage number", "P.DSC", Dsc("x", "0", "1", "fast", "4095", "0"), "P.WAV", Pattern(4096),
       "P.DSC", "\"fast\" is not a valid number"},
      {"record too long", "P.DSC", Dsc("x", "0", "1", "0.010", "32767", "0"), "P.WAV",
       Pattern(32768), "P.DSC", "more than 32767"},
      {"zero period", "P.DSC", Dsc("x", "0", "1", "0.000", "4095", "0"), "P.WAV", Pattern(4096),
       "P.DSC", "not above zero"},
      {"negative period", "P.DSC", Dsc("x", "0", "1", "-1.000", "4095", "0"), "P.WAV",
       Pattern(4096), "P.DSC", "not above zero"},
      {"description is a folder", "P.DSC", "", "P.WAV", Pattern(4096), "P.DSC", "cannot read"},
  };
  for (const Case& c : cases) {
    // All cases share the fixture's one folder, so it is emptied first; a file left from the
    // previous case could otherwise supply the input that this case lacks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A folder in place of the description exists but yields no text, so the expected message
    // differs from the one for a missing file. The names are compared as std::string because == on
    // two char pointers would compare addresses.
    if (std::string(c.what) == "description is a folder")
      fs::create_directory(dir_ / c.dsc);
    else if (c.dsc)
      Write(c.dsc, c.dscText);
    if (c.wav) Write(c.wav, c.wavBytes);
    // Taken after the inputs are written, so the comparison at the end covers leftovers of all
    // three outputs, temporary names included.
    const std::vector<std::string> before = Entries();

    RunResult r = Convert("--csv --wav --sr P");
    EXPECT_EQ(r.Exit, 1) << c.what;
    ASSERT_EQ(Lines(r.Err).size(), 1u) << c.what << ": " << r.Err;
    // rfind with position 0 can match only at the start, so this tests the prefix: the program
    // name, then the file at fault.
    EXPECT_EQ(r.Err.rfind("virn-convert: " + c.file + ": ", 0), 0u) << c.what << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.problem), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_EQ(Entries(), before) << c.what;
  }
}

TEST_F(ConvertTool, AFailedOutputLeavesNoneOfTheOthers) {
  Write("P.DSC", Dsc("x", "0", "1", "0.010", "4095", "0"));
  Write("P.WAV", Pattern(4096));
  // The third output cannot be created because its folder does not exist, while the other two
  // could be. The final listing shows that neither of those stays behind.
  RunResult r = Convert("--csv --wav --sr=missing-folder/P.sr P");
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Err.find("missing-folder/P.sr: cannot create"), std::string::npos) << r.Err;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"P.DSC", "P.WAV"}));
}
