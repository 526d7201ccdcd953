// The error texts, the I/O check and the error report on the message line.
#include <gtest/gtest.h>

#include "TestRig.h"
#include "shell/Errors.h"

namespace virn::test {
namespace {

// Follows a failure code from its text to the operator: ReportError beeps, shows the centred
// message, waits for a key and clears the line, while CheckIoResult decides whether to report at
// all. TestRig supplies typed keys, a bell counter and a readable screen. A script that runs out
// while the program waits raises QuitRequest, so its length also limits how many waits a test
// allows.
struct TextCase {
  int Code;
  const char* Text;
};

class ErrorTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorTexts, ComeFromTheTable) { EXPECT_EQ(ErrorText(GetParam().Code), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTexts,
    ::testing::Values(TextCase{2, "File not found"}, TextCase{3, "Path not found"},
                      TextCase{5, "File access denied"}, TextCase{12, "Invalid file access code"},
                      TextCase{16, "Cannot remove current directory"},
                      TextCase{17, "Cannot rename acreoss drives"},
                      TextCase{100, "Disk read error"}, TextCase{106, "Invalid numeric format"},
                      TextCase{155, "Bad drive request structure length"},
                      TextCase{159, "Printer out of paper"}, TextCase{162, "Hardware failure"},
                      TextCase{200, "Division by zero"}, TextCase{203, "Memory overflow error"},
                      TextCase{209, "Overlay file read error"}, TextCase{1, "#1"},
                      TextCase{7, "#7"}, TextCase{32, "#32"}, TextCase{107, "#107"},
                      TextCase{163, "#163"}, TextCase{210, "#210"}, TextCase{-4, "#-4"}));

// Runs `action` with one key typed, noting the message line at that key.
struct Reported {
  std::vector<std::string> Lines;
  int Bells = 0;
};

template <typename Action>
Reported Report(TestRig& rig, const std::string& keys, Action action) {
  Reported r;
  // A shot in the key script fires while the report is waiting, the moment its line can be seen.
  // The handler refers to r, so the shots must be used up within action.
  rig.Keys->SetShotHandler(
      [&](const std::string&) { r.Lines.push_back(rig.TextAt(0, 43, 1, 80)); });
  rig.Type(keys);
  action();
  r.Bells = rig.Sound.Bells;
  return r;
}

// The text must have at most 79 characters. With 29, as for code 32, it starts at 40 - 14 - 1 =
// 25, leaving 25 blanks before it and 26 behind.
std::string Centred(const std::string& text) {
  std::string line(80, ' ');
  line.replace(40 - text.size() / 2 - 1, text.size(), text);
  return line;
}

TEST(ReportError, BeepsShowsWaitsAndClears) {
  for (const auto& [code, line] : {std::pair{2, "ERROR - File not found. Press any key..."},
                                   std::pair{32, "ERROR - #32. Press any key..."}}) {
    TestRig rig;
    rig.Start();
    Reported r = Report(rig, "{SHOT:a}x", [&] { ReportError(*rig.P, code); });
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_EQ(r.Lines[0], Centred(line));
    EXPECT_EQ(r.Bells, 1);
    EXPECT_EQ(rig.P->IoFailed, 1);
    EXPECT_EQ(rig.TextAt(0, 43, 1, 80), std::string(80, ' '));
    EXPECT_EQ(rig.TextAt(1, 43, 1, 80), std::string(80, ' ')) << "page 1 untouched";
  }
}

TEST(CheckIoResult, ReportsTheFirstFailureOnly) {
  TestRig rig;
  rig.Start();
  // One key only: a second report would find the script used up and quit.
  Reported r = Report(rig, "x", [&] {
    // The first failure is reported and sets IoFailed; after that both a repeated and a different
    // code are taken without a message.
    for (int code : {106, 106, 100}) {
      rig.Files->SetResult(code);
      EXPECT_NO_THROW(CheckIoResult(*rig.P));
    }
  });
  EXPECT_EQ(r.Bells, 1);
  EXPECT_EQ(rig.Files->IoResult(), 0) << "the check takes the pending code";
}

TEST(CheckIoResult, SilentWithoutAFailure) {
  TestRig rig;
  rig.Start();
  CheckIoResult(*rig.P);
  EXPECT_EQ(rig.Sound.Bells, 0);
  EXPECT_EQ(rig.P->IoFailed, 0);
}

TEST(ReportError, QuitDuringTheWaitFinishesTheReport) {
  TestRig rig;
  rig.Start();
  rig.Type("");  // used up at once: the window counts as closed
  // The exception may leave only after the line is cleared and IoFailed is set, so quitting does
  // not skip the end of the report.
  EXPECT_THROW(ReportError(*rig.P, 5), QuitRequest);
  EXPECT_EQ(rig.P->IoFailed, 1);
  EXPECT_EQ(rig.TextAt(0, 43, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rig.Keys->ReadChar(), 27) << "keys answer ESC from then on";
}

}  // namespace
}  // namespace virn::test
