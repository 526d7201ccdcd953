// The settings file MORBVIRN.CFG: read into the state at start-up, written
// from the active channel at quit.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "TestRig.h"
#include "shell/Real48.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

namespace virn::test {
namespace {

// Builds a scripted program state, lets the real start-up or shutdown code run on it, and compares
// the outcome with literal values. The read half feeds file text through StartOn and checks both
// channels, the port log and the number of error bells. The write half changes a started state,
// calls SaveSettingsAndRelease and compares the file byte for byte. Two tests join the halves by
// feeding the saved bytes to a second rig. Keys must be queued before the call that may report an
// error, because a report waits for a key and an exhausted script counts as quitting.
const std::string Defaults = "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n";

// The graphics start-up of the main sequence, then InitialiseState on the
// file as given (none when nullopt); the port log is kept.
void StartOn(TestRig& rig, const std::optional<std::string>& file) {
  if (file) rig.WriteFile(SettingsFile, *file);
  rig.P->CellWidth = rig.P->CellHeight = 8;
  SelectColours(*rig.P);
  InitialiseState(*rig.P);
}

// File is the input and the fields after it are the expected state, so a row shows which values
// get replaced. Reports counts error bells, not bad lines: seven unreadable lines still give 1.
struct ReadCase {
  const char* Name;
  std::optional<std::string> File;
  uint16_t PortBase;
  int16_t GraticuleOn, HostTrigger, FullScaleVolts;
  double SamplePeriodMs;
  int16_t LastSampleIndex, StopMode;
  int Reports;
};

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, FillsBothChannels) {
  const ReadCase& c = GetParam();
  TestRig rig;
  // Three keys are queued although the table expects one report at most. A surplus report then
  // shows up as a wrong bell count instead of ending the start-up with QuitRequest.
  rig.Type("xyz");
  StartOn(rig, c.File);
  const Program& p = *rig.P;
  EXPECT_EQ(rig.Sound.Bells, c.Reports);
  EXPECT_EQ(p.PortBase, c.PortBase);
  EXPECT_EQ(p.GraticuleOn, c.GraticuleOn);
  EXPECT_EQ(p.HostTrigger, c.HostTrigger);
  EXPECT_EQ(p.ActiveChannel, 1);
  EXPECT_EQ(p.DisplayMode, 0);
  EXPECT_EQ(p.WindowWidth, 500);
  EXPECT_EQ(p.HostClockSeconds, 0);
  for (int ch = 1; ch <= 2; ++ch) {
    SCOPED_TRACE(ch);
    const ChannelRecord& r = p.Channels[ch];
    EXPECT_EQ(r.FullScaleVolts, c.FullScaleVolts);
    // The comparison is exact, so the expected double must first lose the same precision as the
    // stored one. 0.001 has no exact binary form, and the plain double could differ in its last
    // bits.
    EXPECT_EQ(r.SamplePeriodMs, RoundToReal48(c.SamplePeriodMs));
    EXPECT_EQ(r.LastSampleIndex, c.LastSampleIndex);
    EXPECT_EQ(r.StopMode, c.StopMode);
    // ASSERT rather than EXPECT, because the loop below indexes the buffer and would dereference
    // null.
    ASSERT_TRUE(r.SampleBuffer);
    for (int i = 0; i < SampleBlockSize; ++i) ASSERT_EQ(r.SampleBuffer[i], 0);
  }
  // The file holds one set of channel values for two channels. This makes sure that only the
  // values are shared and that each channel owns its own sample memory.
  EXPECT_NE(p.Channels[1].SampleBuffer.get(), p.Channels[2].SampleBuffer.get());
  // The registers of the port named by the file (or its replacement) are read.
  const std::vector<PortAccess> reads = {{false, c.PortBase, 0xFF},
                                         {false, static_cast<uint16_t>(c.PortBase + 2), 0xFF}};
  EXPECT_EQ(rig.Io->Log, reads);
  EXPECT_EQ(p.SavedDataPortValue, 0xFF);
  EXPECT_EQ(p.SavedControlPortValue, 0xFF);
}

// An unreadable value becomes 0 and reading goes on: in BadValueThenGood "x" and "fast" give 0,
// yet 20, 4095 and -1 still arrive. Range rules apply afterwards, so Garbage ends with port 0
// replaced by 888 and last index 0 by 4095. Index 32767 comes down to 32766, while 100 and -5
// become 4095. Lines absent from the end count as 0 without a report, but a missing file gives the
// full defaults and one report.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRead,
    ::testing::Values(
        ReadCase{"Missing", std::nullopt, 888, 1, 0, 1, 0.001, 32766, 0, 1},
        ReadCase{"Defaults", Defaults, 888, 1, 0, 1, 0.001, 32766, 0, 0},
        ReadCase{"AllSet", "632\r\n0\r\n-1\r\n5\r\n0.5\r\n8191\r\n-1\r\n", 632, 0, -1, 5, 0.5, 8191,
                 -1, 0},
        ReadCase{"Mdpa", "956\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n", 956, 1, 0, 1, 0.001,
                 32766, 0, 0},
        ReadCase{"LfOnly", "632\n0\n-1\n5\n0.5\n8191\n-1\n", 632, 0, -1, 5, 0.5, 8191, -1, 0},
        ReadCase{"Garbage", "hello\r\nworld\r\nx\r\ny\r\nz\r\nw\r\nv\r\n", 888, 0, 0, 0, 0, 4095, 0,
                 1},
        ReadCase{"Binary", std::string("\x00\x01\xff\xfe\x80", 5), 888, 0, 0, 0, 0, 4095, 0, 1},
        ReadCase{"Empty", "", 888, 0, 0, 0, 0, 4095, 0, 0},
        ReadCase{"HugeNumbers", "99999\r\n1\r\n0\r\n-40000\r\n1e300\r\n32767\r\n0\r\n", 888, 1, 0,
                 0, 1e300, 32766, 0, 1},
        ReadCase{"LastIndex100", "888\r\n1\r\n0\r\n1\r\n0.001\r\n100\r\n0\r\n", 888, 1, 0, 1, 0.001,
                 4095, 0, 0},
        ReadCase{"LastIndexMinus5", "888\r\n1\r\n0\r\n1\r\n0.001\r\n-5\r\n0\r\n", 888, 1, 0, 1,
                 0.001, 4095, 0, 0},
        ReadCase{"LastIndex32767", "888\r\n1\r\n0\r\n1\r\n0.001\r\n32767\r\n0\r\n", 888, 1, 0, 1,
                 0.001, 32766, 0, 0},
        ReadCase{"Period0_0004", "888\r\n1\r\n0\r\n1\r\n0.0004\r\n32766\r\n0\r\n", 888, 1, 0, 1,
                 0.0004, 32766, 0, 0},
        ReadCase{"Period1000", "888\r\n1\r\n0\r\n1\r\n1000.000\r\n32766\r\n0\r\n", 888, 1, 0, 1,
                 1000, 32766, 0, 0},
        ReadCase{"MinusOnes", "888\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n", 888, -1, -1, -1, -1,
                 4095, -1, 0},
        ReadCase{
            "Comments",
            "632 LPT2\r\n0 grid off\r\n-1 host\r\n10 volts\r\n0.020 ms\r\n16383 16K\r\n0 start\r\n",
            632, 0, -1, 10, 0.02, 16383, 0, 0},
        ReadCase{"TooFewLines", "632\r\n0\r\n", 632, 0, 0, 0, 0, 4095, 0, 0},
        ReadCase{"BadPortBase", "1234\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n", 888, 1, 0, 1,
                 0.001, 32766, 0, 0},
        ReadCase{"NegativePortBase", "-1\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n", 888, 1, 0, 1,
                 0.001, 32766, 0, 0},
        ReadCase{"BadValueThenGood", "888\r\nx\r\n0\r\n20\r\nfast\r\n4095\r\n-1\r\n", 888, 0, 0, 20,
                 0, 4095, -1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SettingsRead, MissingFileReportsFileNotFound) {
  TestRig rig;
  std::string shown;
  // The handler runs when the script reaches {SHOT:a}, while the report is still waiting. The x
  // after it is the key that dismisses the report, so the order in the script matters.
  rig.Keys->SetShotHandler([&](const std::string&) { shown = rig.TextAt(0, 43, 1, 80); });
  rig.Type("{SHOT:a}x");
  StartOn(rig, std::nullopt);
  EXPECT_NE(shown.find("ERROR - File not found. Press any key..."), std::string::npos) << shown;
  EXPECT_EQ(rig.P->IoFailed, 1) << "left set until the command loop starts";
}

TEST(SettingsRead, QuitDuringTheFirstReportStillFinishesTheStartUp) {
  TestRig rig;
  rig.Type("");  // used up at once: the operator closed the window
  // The exception leaves InitialiseState only after the state is complete. The checks below depend
  // on that, and so does the save, which needs valid channel values, buffers and saved port
  // registers.
  EXPECT_THROW(StartOn(rig, std::nullopt), QuitRequest);
  const Program& p = *rig.P;
  EXPECT_EQ(rig.Io->Log.size(), 2u) << "the port registers are saved";
  EXPECT_EQ(p.Channels[2].LastSampleIndex, 32766);
  EXPECT_EQ(p.Channels[2].FullScaleVolts, 1);
  ASSERT_TRUE(p.Channels[2].SampleBuffer);
  SaveSettingsAndRelease(*rig.P);
  EXPECT_EQ(rig.ReadFile(SettingsFile), Defaults);
  // 0x37A is 888 + 2, the control register, and 0xFF is the value read from it at start-up. Being
  // last in the log shows that it is restored after the data register.
  EXPECT_EQ(rig.Io->Log.back(), (PortAccess{true, 0x37A, 0xFF}));
}

struct RealCase {
  double Value;
  const char* Text;
};

class RealTexts : public ::testing::TestWithParam<RealCase> {};

// Five characters is a minimum width, not a limit: 20 gives "20.000" and 99000 gives "99000.000".
// The third decimal is rounded, so 0.0006 becomes "0.001" and 0.0004 becomes "0.000".
TEST_P(RealTexts, ThreeDecimalsInFiveCharacters) {
  EXPECT_EQ(RealText(RoundToReal48(GetParam().Value)), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Table, RealTexts,
                         ::testing::Values(RealCase{0.001, "0.001"}, RealCase{0.002, "0.002"},
                                           RealCase{0.01, "0.010"}, RealCase{0.5, "0.500"},
                                           RealCase{1, "1.000"}, RealCase{20, "20.000"},
                                           RealCase{1000, "1000.000"}, RealCase{5000, "5000.000"},
                                           RealCase{0, "0.000"}, RealCase{0.0004, "0.000"},
                                           RealCase{0.0006, "0.001"}, RealCase{0.0015, "0.002"},
                                           RealCase{-1, "-1.000"}, RealCase{99000, "99000.000"}));

// The fields before Bytes are put into the state, and Bytes is the whole file expected from them,
// line ends included.
struct WriteCase {
  uint16_t PortBase;
  int16_t GraticuleOn, HostTrigger, FullScaleVolts;
  double SamplePeriodMs;
  int16_t LastSampleIndex, StopMode;
  const char* Bytes;
};

class SettingsWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SettingsWrite, SevenLinesWithCrLf) {
  const WriteCase& c = GetParam();
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  p.PortBase = c.PortBase;
  // ControlPort is a field of its own, so changing PortBase alone would leave it at the address
  // set by the start-up.
  p.ControlPort = static_cast<uint16_t>(c.PortBase + 2);
  p.GraticuleOn = c.GraticuleOn;
  p.HostTrigger = c.HostTrigger;
  // Channel 1 is the active one after Start, which is why its values are the ones that reach the
  // file.
  ChannelRecord& ch = p.Channels[1];
  ch.FullScaleVolts = c.FullScaleVolts;
  ch.SamplePeriodMs = RoundToReal48(c.SamplePeriodMs);
  ch.LastSampleIndex = c.LastSampleIndex;
  ch.StopMode = c.StopMode;
  p.IoFailed = 1;  // cleared by the save itself
  SaveSettingsAndRelease(p);
  EXPECT_EQ(rig.ReadFile(SettingsFile), c.Bytes);
  EXPECT_EQ(rig.Sound.Bells, 0);
  // Both buffers are released, not just that of the channel whose settings were saved.
  EXPECT_FALSE(p.Channels[1].SampleBuffer);
  EXPECT_FALSE(p.Channels[2].SampleBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsWrite,
    ::testing::Values(
        WriteCase{888, 1, 0, 1, 0.001, 32766, 0, "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n"},
        WriteCase{632, -1, -1, 50, 1000, 4095, -1,
                  "632\r\n-1\r\n-1\r\n50\r\n1000.000\r\n4095\r\n-1\r\n"},
        WriteCase{956, 0, 0, 20, 0.0004, 8191, 0, "956\r\n0\r\n0\r\n20\r\n0.000\r\n8191\r\n0\r\n"},
        WriteCase{888, 1, 0, 3, 0.05, 16383, -1,
                  "888\r\n1\r\n0\r\n3\r\n0.050\r\n16383\r\n-1\r\n"}));

// Different values for the two registers reveal a swap. The whole log is compared, so the data
// register must be written before the control register, with no other port access in between.
TEST(SettingsWrite, RestoresThePortRegisters) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  p.SavedDataPortValue = 0x12;
  p.SavedControlPortValue = 0x0C;
  SaveSettingsAndRelease(p);
  const std::vector<PortAccess> writes = {{true, 0x378, 0x12}, {true, 0x37A, 0x0C}};
  EXPECT_EQ(rig.Io->Log, writes);
}

// Channel 1 keeps its start-up values, so 20, 0.050, 8191 and -1 in the file can only have come
// from channel 2.
TEST(SettingsWrite, FromTheActiveChannelAndBackIntoBoth) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  p.ActiveChannel = 2;
  p.Channels[2].FullScaleVolts = 20;
  p.Channels[2].SamplePeriodMs = RoundToReal48(0.05);
  p.Channels[2].LastSampleIndex = 8191;
  p.Channels[2].StopMode = -1;
  SaveSettingsAndRelease(p);
  const std::string bytes = rig.ReadFile(SettingsFile);
  EXPECT_EQ(bytes, "888\r\n1\r\n0\r\n20\r\n0.050\r\n8191\r\n-1\r\n");

  // A new rig shares nothing with the first but the bytes, so its values must have come through
  // the file.
  TestRig next;
  StartOn(next, bytes);
  for (int ch = 1; ch <= 2; ++ch) {
    EXPECT_EQ(next.P->Channels[ch].FullScaleVolts, 20);
    EXPECT_EQ(next.P->Channels[ch].SamplePeriodMs, RoundToReal48(0.05));
    EXPECT_EQ(next.P->Channels[ch].LastSampleIndex, 8191);
    EXPECT_EQ(next.P->Channels[ch].StopMode, -1);
  }
}

// These periods have at most three decimals, so the text form loses nothing. Reading it back and
// rounding to Real48 must give the identical value, hence the exact comparison.
TEST(SettingsWrite, PeriodsRoundTrip) {
  for (double period :
       {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 1000.0, 99000.0}) {
    TestRig rig;
    rig.Start();
    rig.P->Channels[1].SamplePeriodMs = RoundToReal48(period);
    SaveSettingsAndRelease(*rig.P);
    TestRig next;
    StartOn(next, rig.ReadFile(SettingsFile));
    EXPECT_EQ(next.P->Channels[1].SamplePeriodMs, RoundToReal48(period)) << period;
  }
}

TEST(SettingsWrite, CreateFailureReportsOnceAndStops) {
  TestRig rig;
  rig.Start();
  rig.Type("x");
  // Operation 1 is the creation of the file. Failing there ends the save before the port is
  // touched, unlike a failure at operation 3, after which the port is still restored.
  rig.Files->FailOperation(1, EACCES);
  SaveSettingsAndRelease(*rig.P);
  EXPECT_EQ(rig.Sound.Bells, 1);
  EXPECT_FALSE(std::filesystem::exists(rig.Dir() / SettingsFile));
  EXPECT_TRUE(rig.Io->Log.empty()) << "the port is not given back";
}

// One bell for a seven-line file shows that the lines after the failed write do not report again.
// Port and buffers are handled even though the file could not be written.
TEST(SettingsWrite, WriteFailureReportsOnceAndStillRestoresThePort) {
  TestRig rig;
  rig.Start();
  rig.Type("x");  // one key: a second report would quit
  rig.Files->FailOperation(3, ENOSPC);
  EXPECT_NO_THROW(SaveSettingsAndRelease(*rig.P));
  EXPECT_EQ(rig.Sound.Bells, 1);
  EXPECT_EQ(rig.Io->Log.size(), 2u);
  EXPECT_FALSE(rig.P->Channels[1].SampleBuffer);
}

TEST(SettingsWrite, QuitDuringAReportAtQuitStillFinishes) {
  TestRig rig;
  rig.Start();
  // With no keys left, the report is answered by a quit request. The save has to absorb it, since
  // an exception escaping here would skip the port restore.
  rig.Type("");
  rig.Files->FailOperation(3, ENOSPC);
  EXPECT_NO_THROW(SaveSettingsAndRelease(*rig.P));
  EXPECT_EQ(rig.Io->Log.size(), 2u);
}

}  // namespace
}  // namespace virn::test
