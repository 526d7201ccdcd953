// F: the sample files listed over the menu area.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ShotRows.h"
#include "TestRig.h"
#include "files/FileList.h"

namespace virn::test {
namespace {

// Text rows count from 1 and are 8 pixels high, so row 35 starts at 34 * 8 = 272 and row 43 ends
// at 43 * 8 - 1 = 343.
constexpr int ListTop = 272, ListBottom = 343;  // text rows 35 to 43

// Zero padding keeps names at 7 characters up to k = 99, the length the expected rows below rely
// on.
std::string FileName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "W%02d.WAV", k);
  return name;
}

struct ListCase {
  int Files;
  int Shown;
  int ClosingRow;
};

TEST(FileList, NamesFillRowsOfFiveAndTheClosingTextFollows) {
  // The closing row is 35 plus the number of rows begun: 3 names give 36, 35 names give 42. The
  // list ends at 40 names, so the 41st file is not shown.
  const ListCase cases[] = {{0, 0, 35}, {3, 3, 36}, {5, 5, 36}, {35, 35, 42}, {41, 40, 43}};
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.Files);
    TestRig rig;
    rig.Start();
    for (int k = 0; k < c.Files; ++k) rig.WriteFile(FileName(k), "x");
    // Neither other extensions nor directories are sample files.
    rig.WriteFile("W00.DSC", "d\r\n");
    rig.WriteFile("W00.ASC", "0\r\n");
    // The extension matches here, so only a check for directories keeps this entry out.
    std::filesystem::create_directory(rig.Dir() / "X.WAV");
    auto shots = RecordShots(rig);
    // The shot comes before Enter because the list is erased once a key is read.
    rig.Type("{SHOT:f}{ENTER}");
    ListWaveformFiles(*rig.P);

    ASSERT_EQ(shots->size(), 1u);
    const ScreenRows& rows = shots->front();
    std::vector<std::string> expected(9, std::string(80, ' '));  // rows 35 to 43
    // Five cells of 16 characters fill the 80 columns: k = 7 lands in the second row at column 32.
    for (int k = 0; k < c.Shown; ++k) expected[k / 5].replace((k % 5) * 16, 7, FileName(k));
    expected[c.ClosingRow - 35].replace(0, 16, "Press any key...");
    for (int row = 35; row <= 43; ++row) EXPECT_EQ(rows[row - 1], expected[row - 35]) << row;
    // Blanked again after the key, and the text colour restored.
    for (int y = ListTop; y <= ListBottom; ++y)
      for (int x = 0; x < ScreenWidth; ++x) ASSERT_EQ(rig.Screen.Pixel(0, x, y), 0) << x << "," << y;
    EXPECT_EQ(rig.Screen.GetColor(), rig.P->TextColour);
  }
}

TEST(FileList, NamesAreDrawnInTheLabelColour) {
  TestRig rig;
  rig.Start();
  rig.WriteFile("TRACE1.WAV", "x");
  std::vector<int> colours;
  rig.Keys->SetShotHandler([&](const std::string&) {
    for (int x = 0; x < 80; ++x)  // the ten cells of TRACE1.WAV
      for (int y = ListTop; y < ListTop + 8; ++y)
        if (int c = rig.Screen.Pixel(0, x, y)) colours.push_back(c);
  });
  rig.Type("{SHOT:f}{ENTER}");
  ListWaveformFiles(*rig.P);
  // Without this check, a listing that drew nothing would pass the loop below.
  ASSERT_FALSE(colours.empty());
  for (int c : colours) EXPECT_EQ(c, rig.P->LabelColour);
}

}  // namespace
}  // namespace virn::test
