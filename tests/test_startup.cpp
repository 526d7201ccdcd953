// The main sequence: colours, start-up, quitting from anywhere, the exit
// handler's report of a fatal error and a display that cannot be opened.
#include <gtest/gtest.h>

#include "TestRig.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

namespace virn::test {
namespace {

// Runs the main sequence from start to exit with scripted keys, then checks the exit code, the
// settings file, the console lines, the bells and the port accesses. Files and keys are put into
// the rig before the run, because the sequence reads both while it runs; a script that is used up
// counts as a closed window. Two failures are forced through substitutes: a front end that does
// not open and a port that throws on a read. The colour table is checked apart, by calling
// SelectColours on a rig that runs no sequence.
const std::string Defaults = "888\r\n1\r\n0\r\n1\r\n0.001\r\n32766\r\n0\r\n";
const std::vector<std::string> ClosingLine = {"VIRN terminated correctly."};

struct ColourCase {
  const char* Parameter;
  bool Mono;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, MonochromeOnlyForMAlone) {
  TestRig rig;
  Program& p = *rig.P;
  p.FirstParameter = GetParam().Parameter;
  SelectColours(p);
  const std::vector<int16_t> roles = {p.TextColour,    p.HighlightColour, p.Trace2Colour,
                                      p.HeadingColour, p.LabelColour,     p.GraticuleColour,
                                      p.FrameColour};
  // The parentheses matter: (7, 7) makes seven elements of value 7, one per role, while braces
  // would make a list of two. The order of the coloured list follows the order of roles above.
  const std::vector<int16_t> expected =
      GetParam().Mono ? std::vector<int16_t>(7, 7) : std::vector<int16_t>{7, 15, 14, 12, 10, 2, 3};
  EXPECT_EQ(roles, expected);
}

// Either case of the single letter selects monochrome. "MONO", "mm" and " m" show that the
// parameter is compared whole, with no prefix match and no trimming.
INSTANTIATE_TEST_SUITE_P(Table, Colours,
                         ::testing::Values(ColourCase{"", false}, ColourCase{"M", true},
                                           ColourCase{"m", true}, ColourCase{"MONO", false},
                                           ColourCase{"mm", false}, ColourCase{" m", false},
                                           ColourCase{"N", false}));

TEST(MainSequence, FirstRunReportsTheMissingFileThenQuits) {
  TestRig rig;
  // The x answers the report of the missing settings file, which also accounts for the one bell; Q
  // then quits from the loop.
  rig.Type("xQ");
  EXPECT_EQ(RunMainSequence(*rig.P, *rig.Front), 0);
  EXPECT_EQ(rig.Sound.Bells, 1);
  EXPECT_EQ(rig.ReadFile(SettingsFile), Defaults);
  EXPECT_EQ(rig.Console.Lines, ClosingLine);
  EXPECT_GE(rig.Console.Clears, 1);
}

TEST(MainSequence, QuitDuringTheFirstReportShutsDownNormally) {
  TestRig rig;
  // With no keys at all, the window already counts as closed when the report waits for its key.
  rig.Type("");
  EXPECT_EQ(RunMainSequence(*rig.P, *rig.Front), 0);
  EXPECT_EQ(rig.ReadFile(SettingsFile), Defaults);
  EXPECT_EQ(rig.Console.Lines, ClosingLine);
  // Must stop the test when it fails: on an empty log, size() - 2 would wrap round and the
  // indexing below would leave the vector.
  ASSERT_GE(rig.Io->Log.size(), 4u);
  EXPECT_EQ(rig.Io->Log[0], (PortAccess{false, 0x378, 0xFF}));
  EXPECT_EQ(rig.Io->Log[1], (PortAccess{false, 0x37A, 0xFF}));
  EXPECT_EQ(rig.Io->Log[rig.Io->Log.size() - 2], (PortAccess{true, 0x378, 0xFF}));
  EXPECT_EQ(rig.Io->Log.back(), (PortAccess{true, 0x37A, 0xFF}));
}

TEST(MainSequence, ClosingTheWindowInTheLoopSavesTheActiveChannel) {
  TestRig rig;
  // With the settings present there is no report to answer, so the first key already goes to the
  // loop.
  rig.WriteFile(SettingsFile, Defaults);
  rig.Type("W{UP}");  // then the script is used up: the window counts as closed
  EXPECT_EQ(RunMainSequence(*rig.P, *rig.Front), 0);
  // Differs from Defaults in the fourth line only, where the active channel went from 1 to 2.
  EXPECT_EQ(rig.ReadFile(SettingsFile), "888\r\n1\r\n0\r\n2\r\n0.001\r\n32766\r\n0\r\n");
  EXPECT_EQ(rig.Console.Lines, ClosingLine);
}

class FailingFrontEnd : public FrontEnd {
 public:
  bool Open(std::string& reason) override {
    reason = "no video device";
    return false;
  }
  void Close() override { ++Closes; }
  void Present(const Surface&) override {}
  void Pump(Keyboard&) override {}
  void WaitForEvent(double) override {}
  bool Headless() const override { return false; }
  Speaker& Audio() override { return speaker_; }
  int Closes = 0;

 private:
  CountingSpeaker speaker_;
};

TEST(MainSequence, NoDisplayEndsWithCodeOneBeforeAnythingIsDrawn) {
  TestRig rig;
  // One line only, unlike the seven that a settings write leaves, so a rewrite would show.
  rig.WriteFile(SettingsFile, "632\r\n");
  FailingFrontEnd display;
  EXPECT_EQ(RunMainSequence(*rig.P, display), 1);
  // The text that Open put into reason does not appear in the console line.
  EXPECT_EQ(rig.Console.Lines,
            std::vector<std::string>{"Cannot initialise EGA/EGA Emulation graphics."});
  EXPECT_TRUE(rig.Io->Log.empty());
  EXPECT_EQ(rig.Sound.Bells, 0);
  // A display that never opened must not be closed either.
  EXPECT_EQ(display.Closes, 0);
  EXPECT_EQ(rig.ReadFile(SettingsFile), "632\r\n") << "the settings are not touched";
  for (int page = 0; page < PageCount; ++page)
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) ASSERT_EQ(rig.Screen.PageData(page)[i], 0);
}

// A port whose registers cannot be read: a fatal run-time error.
class FaultyPort : public Port {
 public:
  uint8_t In(uint16_t) override { throw RunTimeError{200}; }
  void Out(uint16_t, uint8_t) override {}
};

TEST(MainSequence, FatalErrorIsReportedAndEndsWithItsCode) {
  FaultyPort faulty;
  TestRig rig(&faulty);
  rig.WriteFile(SettingsFile, Defaults);
  std::string shown;
  // The row is read while the message is still on screen: {SHOT:a} calls this handler before x
  // answers the message. The capture by reference needs shown to outlive the run.
  rig.Keys->SetShotHandler([&](const std::string&) { shown = rig.TextAt(0, 43, 1, 80); });
  rig.Type("{SHOT:a}x");
  // The code thrown by the port comes back unchanged as the exit code, and the closing line is not
  // printed.
  EXPECT_EQ(RunMainSequence(*rig.P, *rig.Front), 200);
  EXPECT_NE(shown.find("ERROR - Division by zero. Press any key..."), std::string::npos) << shown;
  EXPECT_EQ(rig.Sound.Bells, 1);
  EXPECT_TRUE(rig.Console.Lines.empty());
}

}  // namespace
}  // namespace virn::test
