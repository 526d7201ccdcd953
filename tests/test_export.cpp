// E: the active channel as one decimal sample per line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ShotRows.h"
#include "TestRig.h"
#include "files/AsciiExport.h"
#include "input/Keys.h"

namespace virn::test {
namespace {

void Prepare(TestRig& rig, int16_t lastSampleIndex) {
  rig.Start();
  Program& p = *rig.P;
  p.ActiveChannel = 1;
  p.Active().LastSampleIndex = lastSampleIndex;
  for (int k = 0; k < SampleBlockSize; ++k)
    p.Active().SampleBuffer[k] = static_cast<uint8_t>(k * 37 + 11);
  p.Active().SampleBuffer[0] = 0;
  p.Active().SampleBuffer[1] = 7;
  p.Active().SampleBuffer[2] = 255;
}

std::string ExpectedLines(const TestRig& rig, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += std::to_string(rig.P->Active().SampleBuffer[k]) + "\r\n";
  return out;
}

TEST(AsciiExport, WritesEverySampleAsADecimalLine) {
  TestRig rig;
  Prepare(rig, 4095);
  auto shots = RecordShots(rig);
  rig.Type("TRACE1{ENTER}{WAIT:100}{SHOT:d}{ENTER}");
  ExportAscii(*rig.P);
  const std::string file = rig.ReadFile("TRACE1.ASC");
  EXPECT_EQ(file.substr(0, 11), "0\r\n7\r\n255\r\n");
  EXPECT_EQ(file, ExpectedLines(rig, 4096));
  EXPECT_EQ(MessagesOf(*shots), std::vector<std::string>{"TRACE1.ASC saved OK. Press any key..."});
  EXPECT_EQ(rig.Sound.Bells, 1);
  EXPECT_EQ(Trimmed(rig.TextAt(0, MessageRow, 1, 80)), "");
}

// The keyboard is looked at after every 150th line only: a key typed after
// the name is taken there (and dropped) or left for the closing message. A
// script that ran out would end the program at the next look, so the keys
// for the closing message wait (on the virtual clock, which jumps when the
// program blocks) until the export is done.
struct KeyCheckCase {
  int16_t LastSampleIndex;
  const char* Script;
  int Lines;
  const char* Message;
  uint8_t NextKey;  // what the operator's next read gets
};

TEST(AsciiExport, LooksAtTheKeyboardEvery150Lines) {
  const KeyCheckCase cases[] = {
      {4095, "N{ENTER}{ESC}{SHOT:m}{ENTER}Z", 150,
       "ERROR while saving ASCII file. Press any key...", 'Z'},
      {4095, "N{ENTER}X{WAIT:100}{SHOT:m}{ENTER}Z", 4096, "N.ASC saved OK. Press any key...",
       'Z'},
      {149, "N{ENTER}X{WAIT:100}{SHOT:m}{ENTER}Z", 150, "N.ASC saved OK. Press any key...", 'Z'},
      {148, "N{ENTER}{SHOT:m}X{ENTER}Z", 149, "N.ASC saved OK. Press any key...", KeyEnter},
      {148, "N{ENTER}{SHOT:m}{ESC}{ENTER}Z", 149, "N.ASC saved OK. Press any key...", KeyEnter},
  };
  for (const KeyCheckCase& c : cases) {
    SCOPED_TRACE(c.Script + std::string(" ") + std::to_string(c.Lines));
    TestRig rig;
    Prepare(rig, c.LastSampleIndex);
    auto shots = RecordShots(rig);
    rig.Type(c.Script);
    ExportAscii(*rig.P);
    EXPECT_EQ(rig.ReadFile("N.ASC"), ExpectedLines(rig, c.Lines));
    EXPECT_EQ(MessagesOf(*shots), std::vector<std::string>{c.Message});
    EXPECT_EQ(rig.Sound.Bells, 1);
    EXPECT_EQ(ReadKeyCode(*rig.P), c.NextKey);
  }
}

// The lines between two key checks are written as one operation: the third
// operation after the create is the write of lines 301 to 450.
TEST(AsciiExport, FullDiskIsReportedThenTheExportFails) {
  TestRig rig;
  Prepare(rig, 4095);
  rig.WriteFile("N.ASC", "old\r\n");
  auto shots = RecordShots(rig);
  rig.Files->FailOperation(4, ENOSPC);
  const int before = rig.Files->OperationCount();
  rig.Type("N{ENTER}{WAIT:100}{SHOT:a}{ENTER}{SHOT:b}{ENTER}");
  ExportAscii(*rig.P);
  EXPECT_EQ(rig.Files->OperationCount() - before, 5);  // create, three writes, close
  EXPECT_EQ(MessagesOf(*shots),
            (std::vector<std::string>{"ERROR - Disk write error. Press any key...",
                                      "ERROR while saving ASCII file. Press any key..."}));
  EXPECT_EQ(rig.ReadFile("N.ASC"), "old\r\n");  // a failed rewrite keeps the old file
  EXPECT_EQ(rig.Sound.Bells, 2);
}

TEST(AsciiExport, EmptyNameCreatesNoFile) {
  for (const char* script : {"{ESC}", "{ENTER}", "AB{ESC}"}) {
    SCOPED_TRACE(script);
    TestRig rig;
    Prepare(rig, 4095);
    rig.Type(script);
    ExportAscii(*rig.P);
    EXPECT_TRUE(std::filesystem::is_empty(rig.Dir()));
    EXPECT_EQ(rig.Sound.Bells, 0);
  }
}

}  // namespace
}  // namespace virn::test
