// Text cells, fixed-point texts, the message line and the screen frames.
#include <gtest/gtest.h>

#include <string>

#include "TestRig.h"
#include "display/Layout.h"

namespace virn {
namespace {

using test::TestRig;

// The alphabet repeats every 26 characters, so a text drawn a few cells off or cut at the wrong
// place no longer matches.
std::string Letters(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// Every pixel of a cell row band of a page, for "nothing else changed".
bool BandIsBlack(const TestRig& rig, int page, int y1, int y2) {
  // Both y1 and y2 are included. They are pixel rows: text row 43, for instance, covers 336 to
  // 343.
  for (int y = y1; y <= y2; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (rig.Screen.Pixel(page, x, y) != 0) return false;
  return true;
}

TEST(Layout, TextHelpers) {
  EXPECT_EQ(Blanks(0), "");
  EXPECT_EQ(Blanks(-3), "");
  EXPECT_EQ(Blanks(3), "   ");
  // The result is capped at 255 characters, and a count below zero counts as zero.
  EXPECT_EQ(Blanks(300).size(), 255u);
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-32768), "-32768");
  EXPECT_EQ(IntToText(1999), "1999");
  EXPECT_EQ(ZeroPadded(7, 2), "07");
  // The width is a minimum: longer numbers are not cut.
  EXPECT_EQ(ZeroPadded(2024, 2), "2024");
  EXPECT_EQ(ZeroPadded(0, 3), "000");
}

TEST(Layout, FixedTexts) {
  // Value is a whole number counted in units of the last decimal, so 5 with one decimal is 0.5 and
  // with none is 5. IntDigits is the least width of the whole part, filled with blanks; 123 in a
  // width of 2 still prints in full.
  struct Case {
    int IntDigits, Decimals;
    int32_t Value;
    const char* Text;
  } cases[] = {
      {2, 1, 5, " 0.5"},  {2, 0, 5, " 5"},        {5, 0, 500, "  500"}, {2, 1, 50, " 5.0"},
      {2, 1, 1, " 0.1"},  {2, 0, 50, "50"},       {2, 0, 0, " 0"},      {2, 1, 500, "50.0"},
      {2, 0, 123, "123"}, {5, 0, 32000, "32000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FixedText(c.IntDigits, c.Decimals, c.Value), c.Text)
        << c.IntDigits << "," << c.Decimals << "," << c.Value;

  TestRig rig;
  rig.Start();
  GotoCell(*rig.P, 10, 20);
  DrawFixed(*rig.P, 2, 1, 5);
  EXPECT_EQ(rig.TextAt(0, 10, 20, 4), " 0.5");
  // Four characters from column 20, which starts at x 152, leave the pen at 152 + 32 = 184, the
  // start of column 24.
  EXPECT_EQ(rig.Screen.GetX(), 23 * 8);
}

TEST(Layout, DrawTextPaintsABarAndKeepsTheColour) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  rig.Screen.SetColor(12);
  GotoCell(p, 5, 3);
  DrawText(p, "XYZ");
  // A lit background under the next text is wiped by the bar.
  FillBox(p, 16, 32, 23, 39, 9);
  GotoCell(p, 5, 3);
  DrawText(p, "AB");
  EXPECT_EQ(rig.Screen.GetColor(), 12);
  EXPECT_EQ(rig.TextAt(0, 5, 3, 3), "ABZ");  // the longer text's tail stays
  // These are the two cells of "AB". Any pixel left in colour 9 would mean that the bar did not
  // cover the box beneath.
  for (int y = 32; y < 40; ++y)
    for (int x = 16; x < 32; ++x)
      EXPECT_TRUE(rig.Screen.Pixel(0, x, y) == 0 || rig.Screen.Pixel(0, x, y) == 12);
  // The pen ends behind the two new characters, at the start of column 5, not behind the older
  // "XYZ".
  EXPECT_EQ(rig.Screen.GetX(), 4 * 8);
}

TEST(Layout, MessagesAreCentred) {
  struct Case {
    int Length, Column;
  } cases[] = {{1, 40}, {2, 39}, {10, 35}, {76, 2}, {79, 1}, {80, 0}};
  // Column is 40 less half the length, rounded down: 10 characters start at 35 and 79 at 1. With
  // 80 the start is column 0, so the first letter falls off the left edge and column 80 stays
  // blank.
  for (const Case& c : cases) {
    TestRig rig;
    rig.Start();
    // A full-width message goes first, so that each shorter one has to clear what it does not
    // cover.
    ShowMessage(*rig.P, Letters(80));
    const std::string text = Letters(c.Length);
    ShowMessage(*rig.P, text);
    const std::string line = rig.TextAt(0, MessageRow, 1, 80);
    std::string expected = Blanks(80);
    for (int i = 0; i < c.Length; ++i)
      if (c.Column + i >= 1 && c.Column + i <= 80) expected[c.Column - 1 + i] = text[i];
    EXPECT_EQ(line, expected) << c.Length;
  }
}

TEST(Layout, EmptyMessageClearsTheLine) {
  TestRig rig;
  rig.Start();
  ShowMessage(*rig.P, "Press any key...");
  ShowMessage(*rig.P, "");
  EXPECT_TRUE(BandIsBlack(rig, 0, 336, 343));
}

TEST(Layout, LongMessageIsCutAtTheScreenEdges) {
  TestRig rig;
  rig.Start();
  const std::string text = Letters(255);
  ShowMessage(*rig.P, text);  // starts at column 40 - 127 = -87
  // Column 1 is 88 places after column -87, so the visible part starts at index 88.
  EXPECT_EQ(rig.TextAt(0, MessageRow, 1, 80), text.substr(88, 80));
  // The rows above and below must stay black, which shows that the cut parts do not wrap onto
  // other lines.
  EXPECT_TRUE(BandIsBlack(rig, 0, 0, 335));
  EXPECT_TRUE(BandIsBlack(rig, 0, 344, 349));
  // Longer still: only the first 255 characters count.
  ShowMessage(*rig.P, Letters(400));
  EXPECT_EQ(rig.TextAt(0, MessageRow, 1, 80), text.substr(88, 80));
}

TEST(Layout, ShowMessageLeavesPageOneAlone) {
  TestRig rig;
  rig.Start();
  ShowStatus(*rig.P, "status line");
  // Starting from page 1 shows that ShowMessage selects page 0 itself; otherwise it would
  // overwrite the status text there.
  rig.Screen.SetActivePage(1);
  ShowMessage(*rig.P, "message");
  EXPECT_EQ(rig.Screen.ActivePage(), 0);
  EXPECT_EQ(rig.TextAt(0, MessageRow, 37, 7), "message");
  EXPECT_EQ(rig.TextAt(1, MessageRow, 35, 11), "status line");
  for (int x = 0; x < ScreenWidth; ++x)
    for (int y = 336; y < 344; ++y) {
      const int c = rig.Screen.Pixel(0, x, y);
      EXPECT_TRUE(c == 0 || c == rig.P->HighlightColour);
    }
}

TEST(Layout, ShowStatusWritesBothPages) {
  TestRig rig;
  rig.Start();
  ShowStatus(*rig.P, "Press ESC to finish updating.");
  EXPECT_EQ(rig.Screen.ActivePage(), 0);
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(rig.TextAt(page, MessageRow, 26, 29), "Press ESC to finish updating.");
    // Counts lit pixels, because the colour check alone would also pass on a black line.
    int lit = 0;
    for (int x = 0; x < ScreenWidth; ++x)
      for (int y = 336; y < 344; ++y) {
        const int c = rig.Screen.Pixel(page, x, y);
        EXPECT_TRUE(c == 0 || c == rig.P->HeadingColour);
        lit += c != 0;
      }
    EXPECT_GT(lit, 0);
  }
}

TEST(Layout, FramesAndBannerOnBothPages) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  // Page 1 is made active first, so page 0 being active afterwards is the work of DrawFrames and
  // not the state it found.
  rig.Screen.SetActivePage(1);
  DrawFrames(p);
  EXPECT_EQ(rig.Screen.ActivePage(), 0);
  struct Box {
    // The corners are inclusive pixel positions, and neighbouring boxes are apart: x 502 to 504
    // lies between the large frame and the right-hand column.
    int X1, Y1, X2, Y2, Colour;
  } boxes[] = {
      {0, 0, 501, 257, p.FrameColour},       {505, 0, 639, 40, p.FrameColour},
      {505, 43, 639, 89, p.HighlightColour}, {505, 92, 639, 138, p.Trace2Colour},
      {505, 141, 639, 270, p.FrameColour},
  };
  for (int page = 0; page < 2; ++page) {
    for (const Box& b : boxes) {
      for (int x = b.X1; x <= b.X2; ++x) {
        EXPECT_EQ(rig.Screen.Pixel(page, x, b.Y1), b.Colour);
        EXPECT_EQ(rig.Screen.Pixel(page, x, b.Y2), b.Colour);
      }
      for (int y = b.Y1; y <= b.Y2; ++y) {
        EXPECT_EQ(rig.Screen.Pixel(page, b.X1, y), b.Colour);
        EXPECT_EQ(rig.Screen.Pixel(page, b.X2, y), b.Colour);
      }
      // The pixel diagonally inside the corner is black, so the box is an outline and not filled.
      EXPECT_EQ(rig.Screen.Pixel(page, b.X1 + 1, b.Y1 + 1), 0);
    }
    EXPECT_EQ(rig.Screen.Pixel(page, 502, 100), 0);
    EXPECT_EQ(rig.TextAt(page, 2, 67, 11), "PC-VIRN Mk2");
    EXPECT_EQ(rig.TextAt(page, 3, 67, 12), "Version 3.3b");
    EXPECT_NE(rig.TextAt(page, 4, 65, 15), Blanks(15));
    EXPECT_NE(rig.TextAt(page, 5, 65, 15), Blanks(15));
    // The banner lies inside its box and is drawn in the channel 2 colour.
    for (int y = 8; y < 40; ++y)
      for (int x = 506; x < 639; ++x) {
        // The range stops short of the frame's own pixels, which have another colour.
        const int c = rig.Screen.Pixel(page, x, y);
        EXPECT_TRUE(c == 0 || c == p.Trace2Colour) << x << "," << y;
      }
  }
}

TEST(Layout, PatternLineKeepsTheUserPattern) {
  TestRig rig;
  rig.Start();
  // 0x5555 has every other bit set. The plain Line call that follows passes no pattern, so it can
  // match only if PatternLine leaves its pattern and colour set on the screen.
  PatternLine(*rig.P, 10, 300, 25, 300, 5, 0x5555);
  rig.Screen.Line(10, 301, 25, 301);  // the same pattern, the same colour
  for (int x = 10; x <= 25; ++x) {
    // The pattern starts lit at the line's first pixel, so even distances from x 10 are lit and
    // odd ones are black.
    const int expected = (x - 10) % 2 == 0 ? 5 : 0;
    EXPECT_EQ(rig.Screen.Pixel(0, x, 300), expected);
    EXPECT_EQ(rig.Screen.Pixel(0, x, 301), expected);
  }
}

}  // namespace
}  // namespace virn
