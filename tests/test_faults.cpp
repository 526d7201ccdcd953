// Fault injection: every counted file or device operation of every command
// that touches a file or a printer fails in turn, with each of a set of
// errno values. Each failure must give exactly one error report with the
// code of the failure, let the program go on, leave the channels and
// settings as the failure handling of the command says, and leave no file
// in the directory but those the command writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ShotRows.h"
#include "TestRig.h"
#include "files/AsciiExport.h"
#include "files/FileList.h"
#include "files/Waveform.h"
#include "input/Keys.h"
#include "print/PrintCommand.h"
#include "shell/Errors.h"
#include "shell/Real48.h"
#include "shell/Settings.h"

namespace virn::test {
namespace {

using Files = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------
// Fixtures

const std::string SettingsFixture = "956\r\n0\r\n-1\r\n10\r\n0.020\r\n8191\r\n-1\r\n";
const std::string DescriptionFixture = "Fixture pair\r\n0\r\n20\r\n0.050\r\n8191\r\n-1\r\n";
const std::string ExportFixture = "old export\r\n";

std::string Pattern(int count, int step, int offset) {
  std::string out(static_cast<size_t>(count), '\0');
  for (int k = 0; k < count; ++k) out[static_cast<size_t>(k)] = static_cast<char>((k * step + offset) & 0xFF);
  return out;
}

const std::string SampleFixture = Pattern(8192, 5, 1);

void WriteFixtures(const TestRig& rig) {
  rig.WriteFile(SettingsFile, SettingsFixture);
  rig.WriteFile("FIXTURE.DSC", DescriptionFixture);
  rig.WriteFile("FIXTURE.WAV", SampleFixture);
  rig.WriteFile("OLD.ASC", ExportFixture);
}

// Both channels hold records that differ from the fixture pair.
void SetChannels(Program& p) {
  struct Setting {
    int16_t Volts;
    double PeriodMs;
    int16_t Last, Stop;
    int Step, Offset;
  };
  const Setting settings[3] = {{}, {5, 0.002, 4095, 0, 3, 7}, {2, 0.1, 16383, -1, 11, 2}};
  for (int c = 1; c <= 2; ++c) {
    ChannelRecord& ch = p.Channels[c];
    ch.FullScaleVolts = settings[c].Volts;
    ch.SamplePeriodMs = RoundToReal48(settings[c].PeriodMs);
    ch.LastSampleIndex = settings[c].Last;
    ch.StopMode = settings[c].Stop;
    const std::string samples = Pattern(SampleBlockSize, settings[c].Step, settings[c].Offset);
    std::memcpy(ch.SampleBuffer.get(), samples.data(), SampleBlockSize);
  }
}

// ---------------------------------------------------------------------------
// What a run leaves

struct ChannelState {
  int16_t Volts = 0;
  double PeriodMs = 0;
  int16_t Last = 0, Stop = 0;
  std::string Samples;  // empty once the block is released
  bool operator==(const ChannelState&) const = default;
};

struct State {
  int16_t GraticuleOn = 0, HostTrigger = 0, ActiveChannel = 0;
  uint16_t PortBase = 0;
  ChannelState Channels[3];
  bool operator==(const State&) const = default;
};

State StateOf(const Program& p) {
  State s;
  s.GraticuleOn = p.GraticuleOn;
  s.HostTrigger = p.HostTrigger;
  s.ActiveChannel = p.ActiveChannel;
  s.PortBase = p.PortBase;
  for (int c = 1; c <= 2; ++c) {
    const ChannelRecord& ch = p.Channels[c];
    s.Channels[c] = {ch.FullScaleVolts, ch.SamplePeriodMs, ch.LastSampleIndex, ch.StopMode,
                     ch.SampleBuffer ? std::string(reinterpret_cast<const char*>(ch.SampleBuffer.get()),
                                                   SampleBlockSize)
                                     : std::string()};
  }
  return s;
}

std::ostream& operator<<(std::ostream& out, const State& s) {
  out << "{grat " << s.GraticuleOn << " trig " << s.HostTrigger << " port " << s.PortBase;
  for (int c = 1; c <= 2; ++c)
    out << " ch" << c << " " << s.Channels[c].Volts << "V " << s.Channels[c].PeriodMs << "ms last "
        << s.Channels[c].Last << " stop " << s.Channels[c].Stop << " samples "
        << s.Channels[c].Samples.size();
  return out << "}";
}

// Every entry of the directory, hidden ones included, with its bytes.
Files FilesIn(const std::filesystem::path& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

struct Outcome {
  bool Returned = false;     // the command came back to its caller
  int KeysTaken = -1;        // acknowledgement keys the command read; -1: no key after it
  std::vector<std::string> Messages;  // message line at each acknowledgement key
  std::string LineAfter;     // message line when the next key was read
  int Bells = 0;
  int Operations = 0;
  Files Before, After;
  State StateBefore, StateAfter;
  std::vector<PortAccess> Log;
  uint16_t SavedData = 0, SavedControl = 0, ControlPort = 0;
};

// ---------------------------------------------------------------------------
// The commands

enum class Kind { File, Device };

struct Command {
  const char* Name;
  std::string Keys;  // the command's own dialogue
  bool AtStart;      // runs as the start-up (settings read), not on a started rig
  bool Reading;      // its operations read (a failed read maps as a read)
  Kind Target;
  std::function<void(Program&)> Body;
};

const Command Commands[] = {
    {"SettingsAtStart", "", true, true, Kind::File, nullptr},
    {"SettingsAtQuit", "", false, false, Kind::File, SaveSettingsAndRelease},
    {"SaveWaveform", "FIXTURE{ENTER}New description{ENTER}", false, false, Kind::File, SaveWaveform},
    {"LoadWaveform", "FIXTURE{ENTER}", false, true, Kind::File, LoadWaveform},
    {"ExportAscii", "OLD{ENTER}", false, false, Kind::File, ExportAscii},
    {"PrintLaserJet", "13N1", false, false, Kind::Device, PrintScreen},
    {"PrintDotMatrix", "22", false, false, Kind::Device, PrintScreen},
};

constexpr int AcknowledgeKeys = 6;
constexpr char FirstAcknowledgeKey = 'a';

// Keys that answer whatever the command waits for: each comes only when the
// program has been waiting on the keyboard for a long time (a blocked read,
// never a poll), and the message line is read just before it.
std::string Acknowledgements() {
  std::string keys;
  for (int k = 0; k < AcknowledgeKeys; ++k)
    keys += "{WAIT:1000}{SHOT:ack}" + std::string(1, static_cast<char>(FirstAcknowledgeKey + k));
  return keys;
}

// Runs the command once on a fresh rig; `failAt` 0 runs it cleanly. Without
// `acknowledge` the operator closes the window at the first key the command
// waits for after its dialogue.
Outcome Execute(const Command& c, int failAt, int error, bool acknowledge = true) {
  TestRig rig;
  Outcome r;
  std::vector<std::string> lines;
  rig.Keys->SetShotHandler([&](const std::string&) { lines.push_back(Trimmed(rig.TextAt(0, MessageRow, 1, 80))); });
  rig.Type(c.Keys + (acknowledge ? Acknowledgements() : "{WAIT:1000}"));
  int operations = 0;
  if (c.AtStart) {
    WriteFixtures(rig);
    r.Before = FilesIn(rig.Dir());
    if (failAt > 0) rig.Files->FailOperation(failAt, error);
    try {
      rig.Start(true);
      r.Returned = true;
    } catch (const QuitRequest&) {
    }
  } else {
    rig.Start();
    SetChannels(*rig.P);
    WriteFixtures(rig);
    r.Before = FilesIn(rig.Dir());
    r.StateBefore = StateOf(*rig.P);
    rig.Io->Log.clear();
    r.SavedData = rig.P->SavedDataPortValue;
    r.SavedControl = rig.P->SavedControlPortValue;
    r.ControlPort = rig.P->ControlPort;
    operations = rig.Files->OperationCount();
    if (failAt > 0) rig.Files->FailOperation(failAt, error);
    try {
      c.Body(*rig.P);
      r.Returned = true;
    } catch (const QuitRequest&) {
    }
  }
  r.Operations = rig.Files->OperationCount() - operations;
  r.Bells = rig.Sound.Bells;
  r.Log = rig.Io->Log;
  const size_t shotsOfCommand = lines.size();
  if (r.Returned) {
    try {
      const int key = ReadKeyCode(*rig.P);
      r.KeysTaken = key - FirstAcknowledgeKey;
    } catch (const QuitRequest&) {
    }
  }
  r.Messages.assign(lines.begin(), lines.begin() + static_cast<long>(shotsOfCommand));
  if (lines.size() > shotsOfCommand) r.LineAfter = lines.back();
  r.After = FilesIn(rig.Dir());
  r.StateAfter = StateOf(*rig.P);
  return r;
}

// ---------------------------------------------------------------------------
// Expected outcomes

// The DOS code a failure must be reported with.
int ExpectedCode(int error, Kind target, bool reading) {
  const bool device = target == Kind::Device;
  switch (error) {
    case ENOENT: return reading ? 2 : 3;
    case EACCES: return 5;
    case ENOSPC: return device ? 159 : 101;
    case EIO: return device ? 160 : reading ? 100 : 101;
    case EROFS: return 150;
  }
  return -1;
}

std::string Report(int code) { return "ERROR - " + ErrorText(code) + ". Press any key..."; }

// The settings the start-up reads from the fixture when the read of one value
// (the operation at `failAt`, counted from the open) fails: that value is 0,
// then the bounds of the start-up apply.
State StartupState(int failAt) {
  State s;
  s.ActiveChannel = 1;
  ChannelState ch{10, RoundToReal48(0.02), 8191, -1, std::string(SampleBlockSize, '\0')};
  s.PortBase = 956;
  s.GraticuleOn = 0;
  s.HostTrigger = -1;
  if (failAt == 1) {  // nothing read: the defaults
    s.PortBase = 888;
    s.GraticuleOn = 1;
    s.HostTrigger = 0;
    ch = {1, RoundToReal48(0.001), 32766, 0, ch.Samples};
  }
  switch (failAt) {
    case 2: s.PortBase = 888; break;  // 0 is no printer port
    case 4: s.GraticuleOn = 0; break;
    case 6: s.HostTrigger = 0; break;
    case 8: ch.Volts = 0; break;
    case 10: ch.PeriodMs = 0; break;
    case 12: ch.Last = 4095; break;
    case 14: ch.Stop = 0; break;
  }
  s.Channels[1] = s.Channels[2] = ch;
  return s;
}

// The active channel after a load whose operation `failAt` failed: the
// value whose read failed is 0 before the bounds; from the sample file on,
// the description's settings stand.
State LoadState(const State& before, int failAt) {
  State s = before;
  if (failAt == 1) return s;  // the description could not be opened
  ChannelState& ch = s.Channels[1];
  s.GraticuleOn = 0;
  ch.Volts = 20;
  ch.PeriodMs = RoundToReal48(0.05);
  ch.Last = 8191;
  ch.Stop = -1;
  switch (failAt) {
    case 4: s.GraticuleOn = 0; break;
    case 6: ch.Volts = 0; break;
    case 8: ch.PeriodMs = RoundToReal48(0.001); break;
    case 10: ch.Last = 4095; break;
    case 12: ch.Stop = 0; break;
  }
  const int descriptionOperations = 14;
  if (failAt == descriptionOperations + 2) ch.Samples = std::string(SampleBlockSize, '\0');  // the read
  if (failAt == descriptionOperations + 3)  // the close: the samples are in
    ch.Samples = SampleFixture + std::string(SampleBlockSize - SampleFixture.size(), '\0');
  return s;
}

// Bytes on the printer after a failure at `failAt`, from the clean output:
// the open and the first block of the LaserJet dump, then one group per
// column, the form feed and the close.
std::string LaserJetPrinted(const std::string& clean, int failAt, int operations) {
  const size_t header = clean.size() - 1 - 640 * 91;
  if (failAt <= 2) return "";
  if (failAt < operations - 1) return clean.substr(0, header + static_cast<size_t>(failAt - 3) * 91) + "\f";
  if (failAt == operations - 1) return clean.substr(0, clean.size() - 1);
  return clean;
}

// The dot-matrix dump stops after a failed line: no closing block.
std::string DotMatrixPrinted(const std::string& clean, int failAt, int operations) {
  const size_t first = 609, line = 585;
  if (failAt <= 2) return "";
  if (failAt < operations - 1) return clean.substr(0, first + static_cast<size_t>(failAt - 3) * line);
  if (failAt == operations - 1) return clean.substr(0, first + 80 * line);
  return clean;
}

// Messages and beeps of a failed run, besides the one error report.
struct Dialogue {
  std::vector<std::string> After;  // messages after the report
  int Bells;                       // beeps in all
};

Dialogue FailedDialogue(const std::string& name) {
  if (name == "ExportAscii") return {{"ERROR while saving ASCII file. Press any key..."}, 2};
  if (name == "PrintLaserJet" || name == "PrintDotMatrix") return {{}, 2};
  return {{}, 1};
}

void CheckCleanRun(const Command& c, const Outcome& r) {
  SCOPED_TRACE(c.Name);
  ASSERT_TRUE(r.Returned);
  const std::string name = c.Name;
  std::vector<std::string> messages;
  int bells = 0;
  if (name == "SaveWaveform") messages = {"File saved OK. Press any key..."}, bells = 1;
  if (name == "LoadWaveform") messages = {"Description : Fixture pair"}, bells = 1;
  if (name == "ExportAscii") messages = {"OLD.ASC saved OK. Press any key..."}, bells = 1;
  if (name == "PrintLaserJet" || name == "PrintDotMatrix") bells = 1;
  EXPECT_EQ(r.Messages, messages);
  EXPECT_EQ(r.KeysTaken, static_cast<int>(messages.size()));
  EXPECT_EQ(r.Bells, bells);
  EXPECT_GT(r.Operations, 0);
  if (name == "PrintLaserJet") {
    EXPECT_EQ(r.After.at("LPT1.PRN").size(), 7 + 640 * 91 + 1u);  // ESC *t150R, the columns, FF
  }
  if (name == "PrintDotMatrix") {
    EXPECT_EQ(r.After.at("LPT2.PRN").size(), 609 + 80 * 585 + 608u);
  }
  if (name == "ExportAscii") {
    const std::string& text = r.After.at("OLD.ASC");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4096);
  }
}

// The files a failed run must leave: those before it, unchanged, and the
// printer output of a print.
Files ExpectedFiles(const Command& c, const Outcome& clean, const Outcome& r, int failAt) {
  Files files = r.Before;
  const std::string name = c.Name;
  if (name == "PrintLaserJet" && failAt > 1)
    files["LPT1.PRN"] = LaserJetPrinted(clean.After.at("LPT1.PRN"), failAt, clean.Operations);
  if (name == "PrintDotMatrix" && failAt > 1)
    files["LPT2.PRN"] = DotMatrixPrinted(clean.After.at("LPT2.PRN"), failAt, clean.Operations);
  return files;
}

State ExpectedState(const Command& c, const Outcome& r, int failAt) {
  const std::string name = c.Name;
  if (name == "SettingsAtStart") return StartupState(failAt);
  if (name == "LoadWaveform") return LoadState(r.StateBefore, failAt);
  State s = r.StateBefore;
  // The quit releases the sample blocks once the settings file was created.
  if (name == "SettingsAtQuit" && failAt > 1) s.Channels[1].Samples = s.Channels[2].Samples = "";
  return s;
}

void CheckFailedRun(const Command& c, const Outcome& clean, const Outcome& r, int failAt, int error) {
  ASSERT_TRUE(r.Returned) << "the command did not return";
  const Dialogue dialogue = FailedDialogue(c.Name);
  std::vector<std::string> messages = {Report(ExpectedCode(error, c.Target, c.Reading))};
  messages.insert(messages.end(), dialogue.After.begin(), dialogue.After.end());
  EXPECT_EQ(r.Messages, messages);
  EXPECT_EQ(r.KeysTaken, static_cast<int>(messages.size())) << "the key after the command";
  EXPECT_EQ(r.LineAfter, "");
  EXPECT_EQ(r.Bells, dialogue.Bells);
  EXPECT_EQ(r.After, ExpectedFiles(c, clean, r, failAt));
  EXPECT_EQ(r.StateAfter, ExpectedState(c, r, failAt));
  if (std::string(c.Name) == "SettingsAtQuit") {
    // The port is given back only when the settings file could be created.
    std::vector<PortAccess> restored;
    if (failAt > 1)
      restored = {{true, r.StateBefore.PortBase, static_cast<uint8_t>(r.SavedData)},
                  {true, r.ControlPort, static_cast<uint8_t>(r.SavedControl)}};
    EXPECT_EQ(r.Log, restored);
  }
}

// ---------------------------------------------------------------------------
// The table: command x position x errno

constexpr int Errors[] = {ENOENT, EACCES, ENOSPC, EIO, EROFS};

class FaultTable : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FaultTable, EveryOperationFailsInTurn) {
  const Command& c = Commands[std::get<0>(GetParam())];
  const int error = std::get<1>(GetParam());
  const Outcome clean = Execute(c, 0, 0);
  CheckCleanRun(c, clean);
  ASSERT_FALSE(HasFailure());
  for (int failAt = 1; failAt <= clean.Operations; ++failAt) {
    SCOPED_TRACE(std::string(c.Name) + " fails at operation " + std::to_string(failAt) + " of " +
                 std::to_string(clean.Operations) + " with " + std::strerror(error));
    CheckFailedRun(c, clean, Execute(c, failAt, error), failAt, error);
    if (HasFailure()) return;  // one broken case tells it; the rest would repeat it
  }
}

// The operator closes the window while the report of the failure waits for
// its key: the command is left, and still no temporary stays and no old file
// is lost. One errno is enough: the path does not depend on it.
TEST(FaultWindowClosed, AtTheReport) {
  for (const Command& c : Commands) {
    const Outcome clean = Execute(c, 0, 0);
    const bool print = c.Target == Kind::Device;
    for (int failAt = 1; failAt <= clean.Operations; ++failAt) {
      SCOPED_TRACE(std::string(c.Name) + " fails at operation " + std::to_string(failAt));
      const Outcome r = Execute(c, failAt, EIO, false);
      EXPECT_EQ(r.Bells, 1);
      Files expected = ExpectedFiles(c, clean, r, failAt);
      Files after = r.After;
      if (print) {  // the dump is left where the report stood: its output is not compared
        for (Files* files : {&expected, &after})
          for (auto& [name, bytes] : *files) bytes = name.ends_with(".PRN") ? "" : bytes;
      }
      EXPECT_EQ(after, expected);
      if (HasFailure()) return;
    }
  }
}

// A printer behind a pipe that nobody reads is not ready: one report, and
// the print command returns instead of waiting in the open for a reader.
TEST(FaultPrinterPipe, NobodyReadingIsDriveNotReady) {
  for (const std::string dialogue : {"13N1", "21"}) {
    SCOPED_TRACE(dialogue);
    TestRig rig;
    rig.Start();
    ASSERT_EQ(::mkfifo((rig.Dir() / "LPT1.PRN").c_str(), 0600), 0);
    std::vector<std::string> lines;
    rig.Keys->SetShotHandler([&](const std::string&) { lines.push_back(Trimmed(rig.TextAt(0, MessageRow, 1, 80))); });
    rig.Type(dialogue + "{WAIT:1000}{SHOT:report}x{WAIT:1000}{SHOT:after}y");
    PrintScreen(*rig.P);
    EXPECT_EQ(ReadKeyCode(*rig.P), 'y');
    EXPECT_EQ(lines, (std::vector<std::string>{Report(DosError::DriveNotReady), ""}));
    EXPECT_EQ(rig.Sound.Bells, 2);
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  const char* names[] = {"ENOENT", "EACCES", "ENOSPC", "EIO", "EROFS"};
  int k = 0;
  while (Errors[k] != std::get<1>(info.param)) ++k;
  return std::string(Commands[std::get<0>(info.param)].Name) + "_" + names[k];
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultTable,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Commands))),
                                            ::testing::ValuesIn(Errors)),
                         CaseName);

// The operation counts that make the table; a change in a command's file use
// shows here first.
TEST(FaultCounts, OperationsOfEachCommand) {
  const std::map<std::string, int> expected = {
      {"SettingsAtStart", 1 + 7 * 2 + 1},  // open, a value and the rest of its line each, close
      {"SettingsAtQuit", 1 + 7 + 1},
      {"SaveWaveform", (1 + 6 + 1) + (1 + 1 + 1)},
      {"LoadWaveform", (1 + 6 * 2 + 1) + (1 + 1 + 1)},
      {"ExportAscii", 1 + 28 + 1},  // 4096 lines, 150 to a write
      {"PrintLaserJet", 1 + 1 + 640 + 1 + 1},
      {"PrintDotMatrix", 1 + 1 + 80 + 1 + 1},
  };
  for (const Command& c : Commands) EXPECT_EQ(Execute(c, 0, 0).Operations, expected.at(c.Name)) << c.Name;
}

// F lists through the directory search, which is no counted operation: an
// armed failure is neither met nor reported, and the listing stands.
TEST(FaultCounts, FileListingUsesNoCountedOperation) {
  for (int error : Errors) {
    TestRig rig;
    rig.Start();
    WriteFixtures(rig);
    std::vector<std::string> names;
    rig.Keys->SetShotHandler([&](const std::string&) { names.push_back(Trimmed(rig.TextAt(0, 35, 1, 16))); });
    rig.Type("{SHOT:list}x");
    const int operations = rig.Files->OperationCount();
    rig.Files->FailOperation(1, error);
    ListWaveformFiles(*rig.P);
    EXPECT_EQ(rig.Files->OperationCount(), operations);
    EXPECT_EQ(rig.Sound.Bells, 0);
    EXPECT_EQ(names, std::vector<std::string>{"FIXTURE.WAV"});
    EXPECT_EQ(rig.Files->IoResult(), 0);
  }
}

}  // namespace
}  // namespace virn::test
