// The print command's dialog and stamp, and the byte streams of both dumps.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "ShotRows.h"
#include "TestRig.h"
#include "display/Panel.h"
#include "print/PrintCommand.h"
#include "print/PrinterDumps.h"

namespace virn::test {
namespace {

// Runs both screen dumps and the print dialog on a test rig and compares the files they leave with
// streams built here. The Blank helpers spell out the stream of an empty screen and the offset
// helpers say where a pixel lands in it, so a test patches a few bytes and expects the rest
// unchanged. Scripted keys answer the dialog or interrupt a dump, and shots taken by the script
// catch messages that are gone once the call returns. Esc must stay ahead of BlankGraphicsLine,
// since these constants are initialised in order of definition.
const std::string Esc = "\x1b";

// What the LaserJet dump must send for the given screen columns, all blank.
std::string BlankLaserJetGroup(bool compressed) {
  // One screen column becomes one raster row of 70 bytes, as 280 pixels of two dots each make 560
  // bits. The group is 5 + 6 + 70 + 4 + 6 = 91 bytes, the stride LaserJetData relies on. The last
  // command steps down one more unit only when uncompressed.
  return Esc + "*r0A" + Esc + "*b70W" + std::string(70, '\0') + Esc + "*rB" + Esc +
         (compressed ? "*p+0Y" : "*p+1Y");
}
// A smaller columns value gives the stream of a dump cut short, which still ends in a form feed; 0
// leaves just the resolution command and the form feed.
std::string BlankLaserJet(int dpi, bool compressed, int columns = 640) {
  std::string out = Esc + "*t" + std::to_string(dpi) + "R";
  for (int x = 0; x < columns; ++x) out += BlankLaserJetGroup(compressed);
  return out + "\f";
}
// Offset of data byte k of column x in a LaserJet stream at 150 dpi.
size_t LaserJetData(int x, int k) { return 7 + 91 * x + 11 + k; }

// The count bytes are low byte first, 0x0240 = 576: 8 blank columns, 560 for the picture and 8
// blank. With the spaces, the command and CR LF the line takes 606 bytes.
const std::string BlankGraphicsLine =
    std::string(24, ' ') + Esc + "L" + "\x40\x02" + std::string(576, '\0') + "\r\n";
// ESC 3 with 24 feeds 24/216 inch, the same as the 8/72 inch of ESC A 8, so bands of eight pins
// meet without a gap. A line is 3 + 4 + 576 + 2 = 585 bytes.
std::string BlankDotMatrixLine() {
  return Esc + "3" + "\x18" + Esc + "L" + "\x40\x02" + std::string(576, '\0') + "\r\n";
}
std::string BlankDotMatrix(int lines = 80, bool closing = true) {
  std::string out = Esc + "A" + "\x08" + BlankGraphicsLine;
  for (int i = 0; i < lines; ++i) out += BlankDotMatrixLine();
  if (closing) out += BlankGraphicsLine + Esc + "@";
  return out;
}
// Offset of the image byte of half j for screen row y in line i.
size_t DotMatrixImage(int i, int y, int j) { return 609 + 585 * i + 15 + 2 * (279 - y) + j; }

// Equal byte streams, or where they part.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto byteAt = [](const std::string& s, size_t k) {
    return k < s.size() ? std::to_string(static_cast<uint8_t>(s[k])) : std::string("end");
  };
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ": "
                                       << byteAt(actual, at) << " instead of "
                                       << byteAt(expected, at);
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override { rig.Start(); }
  std::string Printed(const std::string& name = "LPT1.PRN") { return rig.ReadFile(name); }
  TestRig rig;
};

TEST_F(PrintTest, BlankScreenGivesTheBareStreams) {
  rig.Screen.SetActivePage(0);
  rig.Screen.SetColor(15);
  rig.Screen.Line(0, 280, 639, 349);  // below row 279: never printed
  LaserJetDump(*rig.P, 150, "LPT1", false);
  EXPECT_TRUE(SameBytes(Printed(), BlankLaserJet(150, false)));
  DotMatrixDump(*rig.P, "LPT2");
  std::string dot = Printed("LPT2.PRN");
  EXPECT_EQ(dot.size(), 609u + 80u * 585u + 608u);
  EXPECT_TRUE(SameBytes(dot, BlankDotMatrix()));
  EXPECT_EQ(rig.P->IoFailed, 0);
}

TEST_F(PrintTest, LaserJetHeaderAndRowStep) {
  struct Case { int dpi; bool compressed; };
  for (Case c : {Case{75, false}, Case{300, true}, Case{100, true}, Case{150, false}}) {
    LaserJetDump(*rig.P, c.dpi, "LPT1", c.compressed);
    EXPECT_TRUE(SameBytes(Printed(), BlankLaserJet(c.dpi, c.compressed))) << c.dpi << " " << c.compressed;
  }
}

TEST_F(PrintTest, LaserJetSingleLitPixels) {
  struct Case { int x, y, column, byte; uint8_t value; };
  // Row 279 lies at the left edge, so the byte is (279 - y) / 4 and a pixel fills two bits. Row
  // 276 gives 3, the last pair of byte 0 (0x03); row 275 gives 4, the first pair of byte 1 (0xC0).
  const Case cases[] = {{0, 279, 0, 0, 192}, {0, 0, 0, 69, 3}, {639, 0, 639, 69, 3},
                        {5, 276, 5, 0, 0x03}, {5, 275, 5, 1, 0xC0}};
  for (const Case& c : cases) {
    rig.Screen.ClearDevice();
    rig.Screen.PutPixel(c.x, c.y, 9);  // any nonzero colour prints
    LaserJetDump(*rig.P, 150, "LPT1", false);
    std::string expected = BlankLaserJet(150, false);
    expected[LaserJetData(c.column, c.byte)] = static_cast<char>(c.value);
    EXPECT_TRUE(SameBytes(Printed(), expected)) << c.x << "," << c.y;
  }
}

TEST_F(PrintTest, DotMatrixSingleLitPixelsAndColourHalves) {
  struct Case { int x, y, colour, line; uint8_t bit, first, second; };
  const Case cases[] = {
      {0, 279, 15, 0, 0x80, 1, 1},  {0, 0, 15, 0, 0x80, 1, 1},  {639, 0, 15, 79, 0x01, 1, 1},
      {29, 100, 1, 3, 0x04, 1, 0},  {29, 100, 2, 3, 0x04, 0, 1}, {29, 100, 10, 3, 0x04, 0, 1},
      {29, 100, 4, 3, 0x04, 1, 0},  {29, 100, 8, 3, 0x04, 0, 1}, {29, 100, 12, 3, 0x04, 1, 1},
      {29, 100, 3, 3, 0x04, 1, 1},  {29, 100, 7, 3, 0x04, 1, 1}, {29, 100, 14, 3, 0x04, 1, 1},
  };
  for (const Case& c : cases) {
    rig.Screen.ClearDevice();
    rig.Screen.PutPixel(c.x, c.y, c.colour);
    DotMatrixDump(*rig.P, "LPT1");
    std::string expected = BlankDotMatrix();
    if (c.first) expected[DotMatrixImage(c.line, c.y, 0)] = static_cast<char>(c.bit);
    if (c.second) expected[DotMatrixImage(c.line, c.y, 1)] = static_cast<char>(c.bit);
    EXPECT_TRUE(SameBytes(Printed(), expected)) << c.x << "," << c.y << " colour " << c.colour;
  }
}

TEST_F(PrintTest, EscapeStopsAfterTheFirstColumnOrLine) {
  rig.Type("{ESC}");
  LaserJetDump(*rig.P, 150, "LPT1", true);
  EXPECT_TRUE(SameBytes(Printed(), BlankLaserJet(150, true, 1)));
  rig.Type("x{ESC}");  // another key is dropped, the dump goes on
  DotMatrixDump(*rig.P, "LPT1");
  EXPECT_TRUE(SameBytes(Printed(), BlankDotMatrix(2)));
}

// A write that fails: reported once, no further column or line; the
// LaserJet still ejects the page, the dot matrix sends no closing block.
TEST_F(PrintTest, FailingWriteIsReportedOnceAndEndsTheDump) {
  auto shots = RecordShots(rig);
  struct Case { bool laserJet; int failAt; std::string expected; };
  // Operation 2 is the first write, so a LaserJet column is failAt - 3: 10 fails at column 7 with
  // columns 0 to 6 sent. When the resolution command itself fails, no form feed follows.
  const Case cases[] = {
      {true, 2, ""},                                    // the resolution command
      {true, 3, BlankLaserJet(150, false, 0)},          // column 0: header and FF
      {true, 10, BlankLaserJet(150, false, 7)},         // column 7
      {false, 2, ""},                                   // the first block
      {false, 5, BlankDotMatrix(2, false)},             // line 2
  };
  for (const Case& c : cases) {
    shots->clear();
    rig.Sound.Bells = 0;
    rig.Type("{WAIT:5}{SHOT:error}k{WAIT:1000}");
    rig.Files->FailOperation(c.failAt, ENOSPC);
    if (c.laserJet)
      LaserJetDump(*rig.P, 150, "LPT1", false);
    else
      DotMatrixDump(*rig.P, "LPT1");
    EXPECT_TRUE(SameBytes(Printed(), c.expected)) << c.laserJet << " " << c.failAt;
    EXPECT_EQ(rig.Sound.Bells, 1);
    ASSERT_EQ(shots->size(), 1u);
    EXPECT_EQ(Trimmed((*shots)[0][42]), "ERROR - Printer out of paper. Press any key...");
    EXPECT_EQ(Trimmed(rig.TextAt(0, 43, 1, 80)), "");
    EXPECT_EQ(rig.P->IoFailed, c.laserJet ? 0 : 1);
  }
}

TEST_F(PrintTest, DeviceThatCannotBeOpened) {
  // A directory under the device's file name makes opening it for writing fail.
  std::filesystem::create_directory(rig.Dir() / "LPT1.PRN");
  auto shots = RecordShots(rig);
  for (const char* keys : {"13N1{SHOT:e}k{WAIT:1000}", "21{SHOT:e}k{WAIT:1000}"}) {
    shots->clear();
    rig.Sound.Bells = 0;
    rig.Type(keys);
    PrintScreen(*rig.P);
    ASSERT_EQ(shots->size(), 1u) << keys;
    EXPECT_EQ(Trimmed((*shots)[0][42]), "ERROR - File access denied. Press any key...");
    EXPECT_EQ(rig.Sound.Bells, 2);  // the report and the end of the print
    EXPECT_FALSE(rig.Keys->KeyAvailable());
  }
}

TEST_F(PrintTest, DialogKeys) {
  auto shots = RecordShots(rig);
  struct Case { std::string keys, file, header, message; bool compressed; };
  // The keys answer printer, resolution, compression and port in turn; the dot matrix asks only
  // for the port. In 1X{ESC}1 the unknown key gives 150 DPI and ESC gives no compression, while X
  // as the first key picks the dot matrix.
  const Case cases[] = {
      {"11N1", "LPT1.PRN", Esc + "*t75R", "Printing to HP LaserJet at 75 DPI resolution...", false},
      {"12y2", "LPT2.PRN", Esc + "*t100R", "Printing to HP LaserJet at 100 DPI resolution...", true},
      {"13Y3", "LPT3.PRN", Esc + "*t150R", "Printing to HP LaserJet at 150 DPI resolution...", true},
      {"14n1", "LPT1.PRN", Esc + "*t300R", "Printing to HP LaserJet at 300 DPI resolution...", false},
      {"1X{ESC}1", "LPT1.PRN", Esc + "*t150R", "Printing to HP LaserJet at 150 DPI resolution...", false},
      {"21", "LPT1.PRN", Esc + "A\x08", "Printing to EPSON/IBM Compatible...", false},
      {"X3", "LPT3.PRN", Esc + "A\x08", "Printing to EPSON/IBM Compatible...", false},
  };
  for (const Case& c : cases) {
    // Files of earlier cases must go, or a dump sent to the wrong port could pass on old output.
    for (const char* name : {"LPT1.PRN", "LPT2.PRN", "LPT3.PRN"}) std::filesystem::remove(rig.Dir() / name);
    shots->clear();
    rig.Sound.Bells = 0;
    rig.Type(c.keys + "{SHOT:s}{WAIT:1000}");
    PrintScreen(*rig.P);
    std::string out = Printed(c.file);
    EXPECT_EQ(out.substr(0, c.header.size()), c.header) << c.keys;
    ASSERT_EQ(shots->size(), 1u) << c.keys;
    EXPECT_EQ(Trimmed((*shots)[0][42]), c.message) << c.keys;
    EXPECT_EQ(rig.Sound.Bells, 1) << c.keys;
    if (c.header[1] == '*') {
      EXPECT_EQ(out.size(), c.header.size() + 640u * 91u + 1u) << c.keys;
      EXPECT_EQ(out.substr(c.header.size() + 85, 6), Esc + (c.compressed ? "*p+0Y" : "*p+1Y"));
    } else {
      EXPECT_EQ(out.size(), 609u + 80u * 585u + 608u) << c.keys;
    }
  }
}

TEST_F(PrintTest, DialogEndsWithoutPrinting) {
  DrawMenu(*rig.P);
  const std::vector<uint8_t> before(rig.Screen.PageData(0), rig.Screen.PageData(0) + 640 * 336);
  // ESC ends the dialog at the printer and port questions, but at resolution and compression it
  // only picks the default, hence three of them after the 1. At the port question 4, X and ENTER
  // end it too.
  for (const char* keys : {"{ESC}", "1{ESC}{ESC}{ESC}", "13N{ESC}", "11N4", "2X", "X{ENTER}"}) {
    rig.Type(std::string(keys) + "{WAIT:1000}");
    PrintScreen(*rig.P);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.Screen.PageData(0))) << keys;
    EXPECT_EQ(Trimmed(rig.TextAt(0, 43, 1, 80)), "") << keys;
    EXPECT_FALSE(std::filesystem::exists(rig.Dir() / "LPT1.PRN")) << keys;
    EXPECT_EQ(rig.Sound.Bells, 0);
  }
}

TEST_F(PrintTest, StampIsPrintedAndRowThirtyFiveRestored) {
  DrawMenu(*rig.P);
  // Text row 35 starts at pixel row (35 - 1) * 8 = 272, so the stamp covers the last eight rows
  // that are printed.
  auto row35 = [&](int page) {
    std::vector<uint8_t> rows;
    for (int y = 272; y < 280; ++y)
      for (int x = 0; x < 640; ++x) rows.push_back(rig.Screen.Pixel(page, x, y));
    return rows;
  };
  const auto page0 = row35(0), page1 = row35(1);
  auto shots = RecordShots(rig);
  rig.Type("21{SHOT:s}{WAIT:1000}");
  PrintScreen(*rig.P);
  ASSERT_EQ(shots->size(), 1u);
  const std::string stamp = (*shots)[0][34];
  EXPECT_EQ(stamp, std::string(9, ' ') + "DATE :01-JAN-2000" + std::string(13, ' ') +
                       "TIME : 12:00:00" + std::string(26, ' '));
  EXPECT_EQ(row35(0), page0);
  EXPECT_EQ(row35(1), page1);
  EXPECT_EQ(Trimmed(rig.TextAt(0, 43, 1, 80)), "");

  // The stamp reached the printer: "D" of DATE fills cells of line 9
  // (column 10), while line 0 (column 1, blank) has no dot in row 35.
  std::string out = Printed();
  int inkD = 0, inkBlank = 0;
  for (int y = 272; y < 280; ++y)
    for (int j = 0; j < 2; ++j) {
      inkD += out[DotMatrixImage(9, y, j)] != 0;
      inkBlank += out[DotMatrixImage(0, y, j)] != 0;
    }
  EXPECT_GT(inkD, 0);
  EXPECT_EQ(inkBlank, 0);
}

}  // namespace
}  // namespace virn::test
