// The waveform file pair: S and L.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ShotRows.h"
#include "TestRig.h"
#include "files/Waveform.h"
#include "shell/Real48.h"

namespace virn::test {
namespace {

// Drives SaveWaveform and LoadWaveform through their prompts with typed keys and compares the
// files, the channel record and the messages. A waveform is two files: a .DSC of six text lines
// (description, graticule, volts, period, last sample index, stop mode) and a .WAV of raw sample
// bytes. Tests first bring a record to known values, then type the script, then call the function.
// {SHOT} stands between the last answer and the key that dismisses the message, so the message is
// captured while it is shown. Failed writes are forced by the number of the file operation.
constexpr int MarkerX = 250, MarkerY = 128;  // inside the plot area
constexpr uint8_t MarkerColour = 13;          // no role of the program uses it

// The explicit count keeps zero bytes in the string; it must not exceed SampleBlockSize, since
// nothing here checks it.
std::string Bytes(const ChannelRecord& record, int count) {
  return std::string(reinterpret_cast<const char*>(record.SampleBuffer.get()), count);
}

// A recognisable byte pattern.
std::string Pattern(int count, int step, int offset) {
  std::string out(count, '\0');
  // With step 7 and offset 3 the bytes run 3, 10, 17 and so on. An odd step passes through all 256
  // values before it repeats, so data shifted by less than 256 bytes does not compare equal.
  for (int k = 0; k < count; ++k) out[k] = static_cast<char>((k * step + offset) & 0xFF);
  return out;
}

// Fills the whole block, also beyond last, so that a test can tell which bytes a load replaced.
// The period is rounded to Real48 here because the tests compare it for equality with a value
// rounded in the same way.
void SetRecord(ChannelRecord& record, int16_t volts, double periodMs, int16_t last, int16_t stop,
               uint8_t fill) {
  record.FullScaleVolts = volts;
  record.SamplePeriodMs = RoundToReal48(periodMs);
  record.LastSampleIndex = last;
  record.StopMode = stop;
  std::memset(record.SampleBuffer.get(), fill, SampleBlockSize);
}

std::string MessageLine(const TestRig& rig) { return Trimmed(rig.TextAt(0, MessageRow, 1, 80)); }

TEST(Waveform, SavedPairLoadsIntoTheOtherChannel) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  p.ActiveChannel = 1;
  p.GraticuleOn = -1;
  SetRecord(p.Channels[1], 20, 0.05, 8191, -1, 0);
  const std::string all = Pattern(SampleBlockSize, 7, 3);
  std::memcpy(p.Channels[1].SampleBuffer.get(), all.data(), SampleBlockSize);
  auto shots = RecordShots(rig);

  // Name, description, then the capture of the closing message and the key that dismisses it.
  rig.Type("WAVE1{ENTER}Round trip{ENTER}{SHOT:s}{ENTER}");
  SaveWaveform(p);
  EXPECT_EQ(MessagesOf(*shots), std::vector<std::string>{"File saved OK. Press any key..."});
  // The last index 8191 is inclusive, so 8192 bytes are written, not the whole block.
  EXPECT_EQ(rig.ReadFile("WAVE1.WAV"), all.substr(0, 8192));

  // Each value differs from the saved one, as does the graticule below, so the checks after the
  // load cannot pass on leftovers. The fill 0xAA shows that the load clears the block behind the
  // samples it read.
  SetRecord(p.Channels[2], 1, 0.1, 4095, 0, 0xAA);
  p.GraticuleOn = 0;
  p.ActiveChannel = 2;
  // Drops the message of the save; otherwise it would be compared along with that of the load.
  shots->clear();
  rig.Type("WAVE1{ENTER}{SHOT:l}{ENTER}");
  LoadWaveform(p);

  EXPECT_EQ(MessagesOf(*shots), std::vector<std::string>{"Description : Round trip"});
  EXPECT_EQ(MessageLine(rig), "");
  const ChannelRecord& loaded = p.Channels[2];
  EXPECT_EQ(p.GraticuleOn, -1);
  EXPECT_EQ(loaded.FullScaleVolts, 20);
  EXPECT_EQ(loaded.SamplePeriodMs, RoundToReal48(0.05));
  EXPECT_EQ(loaded.LastSampleIndex, 8191);
  EXPECT_EQ(loaded.StopMode, -1);
  EXPECT_EQ(Bytes(loaded, SampleBlockSize), all.substr(0, 8192) + std::string(SampleBlockSize - 8192, '\0'));
  EXPECT_EQ(Bytes(p.Channels[1], SampleBlockSize), all);  // the other channel is untouched
  EXPECT_EQ(p.Channels[1].FullScaleVolts, 20);
}

// A record to save and the text its period must have in the fourth line of the description file.
struct SaveCase {
  double PeriodMs;
  int16_t LastSampleIndex;
  const char* PeriodText;
};

TEST(Waveform, SaveWritesTheDescriptionAndSampleBytes) {
  // The period is written with three decimals, so 0.5 becomes 0.500 and 20 becomes 20.000. The
  // last index 32766 gives a sample file of 32767 bytes.
  const SaveCase cases[] = {{0.001, 4095, "0.001"}, {0.5, 32766, "0.500"}, {20, 8191, "20.000"}};
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.PeriodText);
    TestRig rig;
    rig.Start();
    Program& p = *rig.P;
    p.ActiveChannel = 1;
    p.GraticuleOn = 0;
    SetRecord(p.Active(), 5, c.PeriodMs, c.LastSampleIndex, -1, 0);
    const std::string all = Pattern(SampleBlockSize, 31, 9);
    std::memcpy(p.Active().SampleBuffer.get(), all.data(), SampleBlockSize);

    rig.Type("T{ENTER}Probe x10{ENTER}{ENTER}");
    SaveWaveform(p);
    EXPECT_EQ(rig.ReadFile("T.DSC"), std::string("Probe x10\r\n0\r\n5\r\n") + c.PeriodText +
                                         "\r\n" + std::to_string(c.LastSampleIndex) + "\r\n-1\r\n");
    EXPECT_EQ(rig.ReadFile("T.WAV"), all.substr(0, c.LastSampleIndex + 1));
  }
}

TEST(Waveform, DescriptionTakesSixtyCharacters) {
  TestRig rig;
  rig.Start();
  const std::string sixty(60, 'd');
  rig.Type("T{ENTER}" + sixty + "X{ENTER}{ENTER}");  // the 61st key is refused
  SaveWaveform(*rig.P);
  // The first 62 characters are the sixty that were accepted and the line end; an accepted X would
  // stand in place of the carriage return.
  EXPECT_EQ(rig.ReadFile("T.DSC").substr(0, 62), sixty + "\r\n");
}

// TRACE1 as the instrument wrote it: a 16 K record of a square wave.
const std::string Trace1Description =
    "Square wave 1 kHz, probe x10\r\n-1\r\n50\r\n0.020\r\n16383\r\n-1\r\n";

// The level changes every 25 samples, so a period is 50 samples; at 0.020 ms each that is 1 ms,
// the 1 kHz of the description. The 16384 bytes match the last index 16383.
std::string Trace1Samples() {
  std::string out(16384, '\0');
  for (int k = 0; k < 16384; ++k) out[k] = static_cast<char>((k / 25) % 2 ? 200 : 55);
  return out;
}

TEST(Waveform, InstrumentPairLoadsAndSavesByteForByte) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  rig.WriteFile("TRACE1.DSC", Trace1Description);
  rig.WriteFile("TRACE1.WAV", Trace1Samples());
  p.ActiveChannel = 1;
  p.GraticuleOn = 0;
  auto shots = RecordShots(rig);
  rig.Type("trace1{ENTER}{SHOT:l}{ENTER}");  // another case opens the same pair
  LoadWaveform(p);
  EXPECT_EQ(MessagesOf(*shots),
            std::vector<std::string>{"Description : Square wave 1 kHz, probe x10"});
  EXPECT_EQ(p.GraticuleOn, -1);
  EXPECT_EQ(p.Active().FullScaleVolts, 50);
  EXPECT_EQ(p.Active().SamplePeriodMs, RoundToReal48(0.02));
  EXPECT_EQ(p.Active().LastSampleIndex, 16383);
  EXPECT_EQ(p.Active().StopMode, -1);
  EXPECT_EQ(Bytes(p.Active(), 16384), Trace1Samples());

  // The same description is typed again because the load shows it but the save asks for it; only
  // then can the two description files be equal.
  rig.Type("TRACE2{ENTER}Square wave 1 kHz, probe x10{ENTER}{ENTER}");
  SaveWaveform(p);
  EXPECT_EQ(rig.ReadFile("TRACE2.DSC"), Trace1Description);
  EXPECT_EQ(rig.ReadFile("TRACE2.WAV"), Trace1Samples());
}

// A pair of files as found on disk, and the state expected after the load. The numeric members
// hold the values after bounds were applied, not those in the file.
struct LoadCase {
  const char* What;
  const char* Typed;
  const char* Description;  // nullptr: no TRACE1.DSC
  int WaveBytes;            // -1: no TRACE1.WAV
  std::vector<std::string> Messages;
  int16_t Graticule, Volts, LastSampleIndex;
  double PeriodMs;
  int LoadedBytes;  // -1: the sample block is untouched
  bool Redrawn;
};

const std::string Ok = "Description : d";
const std::string NumericError = "ERROR - Invalid numeric format. Press any key...";

TEST(Waveform, LoadAppliesBoundsAndReportsFailuresOnce) {
  const LoadCase cases[] = {
      {"line 5 below the shortest record", "TRACE1", "d\r\n-1\r\n5\r\n0.010\r\n100\r\n0\r\n", 5000,
       {Ok}, -1, 5, 4095, 0.01, 4096, true},
      {"period 0", "TRACE1", "d\r\n-1\r\n5\r\n0\r\n4095\r\n0\r\n", 4096, {Ok}, -1, 5, 4095, 0.001,
       4096, true},
      {"period below 1 us", "TRACE1", "d\r\n-1\r\n5\r\n0.0005\r\n4095\r\n0\r\n", 4096, {Ok}, -1, 5,
       4095, 0.001, 4096, true},
      {"line 5 past the block", "TRACE1", "d\r\n-1\r\n5\r\n0.010\r\n32767\r\n0\r\n", 40000, {Ok},
       -1, 5, 32766, 0.01, 32767, true},
      {"file ends after line 2", "TRACE1", "d\r\n-1\r\n", 5000, {Ok}, -1, 0, 4095, 0.001, 4096,
       true},
      {"malformed volts", "TRACE1", "d\r\n-1\r\n5V\r\n0.010\r\n4095\r\n0\r\n", 4096,
       {NumericError}, -1, 0, 4095, 0.01, -1, false},
      {"line 5 outside 16 bits", "TRACE1", "d\r\n-1\r\n5\r\n0.010\r\n40000\r\n0\r\n", 40000,
       {NumericError}, -1, 5, 4095, 0.01, -1, false},
      {"short sample file", "TRACE1", "d\r\n-1\r\n5\r\n0.010\r\n4095\r\n0\r\n", 1000,
       {"ERROR - Disk read error. Press any key..."}, -1, 5, 4095, 0.01, 1000, true},
      {"no sample file", "TRACE1", "d\r\n-1\r\n5\r\n0.010\r\n4095\r\n0\r\n", -1,
       {"ERROR - File not found. Press any key..."}, -1, 5, 4095, 0.01, -1, false},
      {"no description file", "TRACE1", nullptr, 4096,
       {"ERROR - File not found. Press any key..."}, 0, 1, 8191, 0.1, -1, false},
      {"name typed in another case", "Trace1", "d\r\n-1\r\n5\r\n0.010\r\n4095\r\n0\r\n", 4096,
       {Ok}, -1, 5, 4095, 0.01, 4096, true},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.What);
    TestRig rig;
    rig.Start();
    Program& p = *rig.P;
    p.ActiveChannel = 1;
    p.GraticuleOn = 0;
    SetRecord(p.Active(), 1, 0.1, 8191, 0, 0x5A);
    const std::string before = Bytes(p.Active(), SampleBlockSize);
    // A missing file is given as -1, which would turn into a huge size in the string constructor.
    const std::string wave = Pattern(c.WaveBytes < 0 ? 0 : c.WaveBytes, 13, 1);
    if (c.Description) rig.WriteFile("TRACE1.DSC", c.Description);
    if (c.WaveBytes >= 0) rig.WriteFile("TRACE1.WAV", wave);
    // A redraw of the trace window paints over this pixel, so its survival shows that none took
    // place.
    rig.Screen.SetPixel(0, MarkerX, MarkerY, MarkerColour);
    auto shots = RecordShots(rig);

    // One key per message: a second report would find no key and end the run.
    rig.Type(std::string(c.Typed) + "{ENTER}{SHOT:m}{ENTER}");
    LoadWaveform(p);

    EXPECT_EQ(MessagesOf(*shots), c.Messages);
    EXPECT_EQ(p.GraticuleOn, c.Graticule);
    EXPECT_EQ(p.Active().FullScaleVolts, c.Volts);
    EXPECT_EQ(p.Active().LastSampleIndex, c.LastSampleIndex);
    EXPECT_EQ(p.Active().SamplePeriodMs, RoundToReal48(c.PeriodMs));
    // Without a load the block must be byte for byte what it was. Otherwise it holds the start of
    // the file followed by zeros, with none of the 0x5A fill left.
    if (c.LoadedBytes < 0)
      EXPECT_EQ(Bytes(p.Active(), SampleBlockSize), before);
    else
      EXPECT_EQ(Bytes(p.Active(), SampleBlockSize),
                wave.substr(0, c.LoadedBytes) + std::string(SampleBlockSize - c.LoadedBytes, '\0'));
    EXPECT_EQ(rig.Screen.Pixel(0, MarkerX, MarkerY) != MarkerColour, c.Redrawn);
  }
}

TEST(Waveform, EmptyAnswerAtAPromptWritesAndReadsNothing) {
  // The scripts give up at the name and at the description, by escape and by an empty answer. The
  // directory must stay empty, so not even a file without content may be created.
  for (const char* script : {"{ESC}", "{ENTER}", "NEW{ESC}", "NEW{ENTER}{ENTER}",
                             "NEW{ENTER}abc{ESC}"}) {
    SCOPED_TRACE(script);
    TestRig rig;
    rig.Start();
    rig.Type(script);
    SaveWaveform(*rig.P);
    EXPECT_TRUE(std::filesystem::is_empty(rig.Dir()));
    EXPECT_EQ(rig.Sound.Bells, 0);
  }
  for (const char* script : {"{ESC}", "{ENTER}", "TRACE1{ESC}"}) {
    SCOPED_TRACE(script);
    TestRig rig;
    rig.Start();
    Program& p = *rig.P;
    p.ActiveChannel = 1;
    SetRecord(p.Active(), 1, 0.1, 8191, 0, 0x5A);
    // A valid pair is present, so a load that went ahead would set the last index to 16383 and
    // replace the 0x5A fill, which reads as "ZZZZ".
    rig.WriteFile("TRACE1.DSC", Trace1Description);
    rig.WriteFile("TRACE1.WAV", Trace1Samples());
    rig.Type(script);
    LoadWaveform(p);
    EXPECT_EQ(p.Active().LastSampleIndex, 8191);
    EXPECT_EQ(Bytes(p.Active(), 4), "ZZZZ");
  }
}

TEST(Waveform, FailedDescriptionWriteLeavesNoSampleFile) {
  TestRig rig;
  rig.Start();
  rig.P->ActiveChannel = 1;
  auto shots = RecordShots(rig);
  rig.Files->FailOperation(2, ENOSPC);  // the first line after the create
  rig.Type("T{ENTER}d{ENTER}{SHOT:e}{ENTER}");
  SaveWaveform(*rig.P);
  EXPECT_EQ(MessagesOf(*shots),
            std::vector<std::string>{"ERROR - Disk write error. Press any key..."});
  // The sample file comes second, so a failure in the description must end the save before it
  // appears.
  EXPECT_FALSE(std::filesystem::exists(rig.Dir() / "T.WAV"));
  // The key after the capture has dismissed the error, and the message row is blank again.
  EXPECT_EQ(MessageLine(rig), "");
}

}  // namespace
}  // namespace virn::test

namespace virn::test {
namespace {

// The pair on disk is replaced only when both of its files were written.
TEST(Waveform, FailedSampleWriteKeepsTheOldPair) {
  TestRig rig;
  rig.Start();
  rig.P->ActiveChannel = 1;
  // The old pair must differ from what the save would write, in the description and in the
  // samples; otherwise a replacement would go unnoticed.
  rig.WriteFile("TRACE1.DSC", Trace1Description);
  rig.WriteFile("TRACE1.WAV", Trace1Samples());
  auto shots = RecordShots(rig);
  // The create, six lines and the close of TRACE1.DSC, the create of
  // TRACE1.WAV, then its block write.
  rig.Files->FailOperation(10, ENOSPC);
  // The name is that of the existing pair. The description goes through completely, with
  // operations 1 to 8, and the failure comes only at the tenth, so a save that replaced each file
  // as it was finished would already have changed TRACE1.DSC.
  rig.Type("TRACE1{ENTER}new{ENTER}{SHOT:e}{ENTER}");
  SaveWaveform(*rig.P);
  EXPECT_EQ(MessagesOf(*shots),
            std::vector<std::string>{"ERROR - Disk write error. Press any key..."});
  EXPECT_EQ(rig.ReadFile("TRACE1.DSC"), Trace1Description);
  EXPECT_EQ(rig.ReadFile("TRACE1.WAV"), Trace1Samples());
  EXPECT_EQ(rig.Sound.Bells, 1);  // the error's beep only
}

}  // namespace
}  // namespace virn::test
