// Pixel rules of the drawing surface: line patterns and their starting
// endpoint, Bresenham lines, bars, rectangles, text and clipping.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/Font.h"
#include "platform/Surface.h"

namespace virn {
namespace {

using Points = std::set<std::pair<int, int>>;

// Every pixel of a page that is not colour 0.
Points LitPixels(const Surface& s, int page = 0) {
  Points lit;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (s.Pixel(page, x, y) != 0) lit.insert({x, y});
  return lit;
}

// One line drawn on a fresh surface, with the exact set of pixels it must light; an empty set
// means that nothing may be drawn.
struct PatternCase {
  const char* Name;
  int X1, Y1, X2, Y2;
  int Style;
  uint16_t Pattern;
  Points Lit;
};

TEST(SurfaceLine, PatternStartsAtSmallerYOrFirstEndpointOfHorizontal) {
  // Bit k mod 16 of the pattern decides pixel k, counted from the starting endpoint. From (100, 5)
  // to (80, 5) with 0x0001, pixel 0 is x = 100 and pixel 16 is x = 84. A vertical or diagonal line
  // counts from its smaller y, so swapping its endpoints lights the same pixels.
  const std::vector<PatternCase> cases = {
      {"vertical top to bottom", 10, 0, 10, 20, UserBitLine, 0x0001, {{10, 0}, {10, 16}}},
      {"vertical bottom to top", 10, 20, 10, 0, UserBitLine, 0x0001, {{10, 0}, {10, 16}}},
      {"horizontal right to left", 100, 5, 80, 5, UserBitLine, 0x0001, {{100, 5}, {84, 5}}},
      {"horizontal left to right", 80, 6, 100, 6, UserBitLine, 0x0001, {{80, 6}, {96, 6}}},
      {"diagonal, bits 0 and 1", 0, 0, 20, 20, UserBitLine, 0x0003,
       {{0, 0}, {1, 1}, {16, 16}, {17, 17}}},
      {"diagonal given bottom first", 20, 40, 0, 20, UserBitLine, 0x0001, {{0, 20}, {16, 36}}},
      {"bit 15 is the sixteenth pixel", 30, 0, 30, 17, UserBitLine, 0x8000, {{30, 15}}},
      {"solid style ignores the pattern", 5, 9, 8, 9, SolidLine, 0x0001,
       {{5, 9}, {6, 9}, {7, 9}, {8, 9}}},
      {"single point", 7, 7, 7, 7, UserBitLine, 0x0001, {{7, 7}}},
      {"single point, bit 0 clear", 7, 7, 7, 7, UserBitLine, 0xFFFE, {}},
  };
  for (const auto& c : cases) {
    Surface s;
    s.SetColor(12);
    s.SetLineStyle(c.Style, c.Pattern, 1);
    s.Line(c.X1, c.Y1, c.X2, c.Y2);
    EXPECT_EQ(LitPixels(s), c.Lit) << c.Name;
  }
}

TEST(SurfaceLine, VerticalAaaaLightsEveryEvenRow) {
  Surface s;
  s.SetColor(9);
  // Counting starts at row 1, where bit 0 is clear; bit 1 lights row 2, and so on for the even
  // rows. Row 255 is pixel 254, which takes bit 14 and stays dark.
  s.SetLineStyle(UserBitLine, 0xAAAA, 1);
  s.Line(50, 1, 50, 255);
  Points expected;
  for (int y = 2; y <= 255; y += 2) expected.insert({50, y});
  EXPECT_EQ(LitPixels(s), expected);
  EXPECT_EQ(s.Pixel(0, 50, 2), 9);
}

TEST(SurfaceLine, BresenhamIncludesBothEndpointsOnePixelPerMajorStep) {
  const std::vector<std::array<int, 4>> lines = {
      {3, 7, 40, 19}, {40, 19, 3, 7}, {5, 5, 8, 30}, {600, 300, 10, 2}, {0, 349, 639, 0}};
  for (const auto& l : lines) {
    Surface s;
    // The current position is put somewhere recognisable, to show below that Line leaves it alone.
    s.MoveTo(123, 45);
    s.Line(l[0], l[1], l[2], l[3]);
    const Points lit = LitPixels(s);
    const int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
    // For (3, 7) to (40, 19), dx is 37 and dy is 12, so 38 pixels are due.
    EXPECT_EQ(int(lit.size()), std::max(dx, dy) + 1) << l[0] << "," << l[1];
    EXPECT_TRUE(lit.count({l[0], l[1]}) && lit.count({l[2], l[3]})) << l[0] << "," << l[1];
    // Collects the coordinate along the longer axis. If two pixels shared one step, the set would
    // be smaller than lit.
    std::set<int> majors;
    for (auto [x, y] : lit) majors.insert(dx >= dy ? x : y);
    EXPECT_EQ(majors.size(), lit.size());
    EXPECT_EQ(s.GetX(), 123);
    EXPECT_EQ(s.GetY(), 45);
    // The same line given the other way round covers the same pixels.
    Surface reversed;
    reversed.Line(l[2], l[3], l[0], l[1]);
    // Exact equality covers the ties as well: a line that rounded by its drawing direction would
    // choose other pixels on the way back.
    EXPECT_EQ(LitPixels(reversed), lit);
  }
}

TEST(SurfaceBar, FillsCornersInEitherOrderWithoutOutline) {
  const std::vector<std::array<int, 4>> corners = {
      {10, 20, 30, 40}, {30, 40, 10, 20}, {30, 20, 10, 40}, {10, 40, 30, 20}};
  for (const auto& c : corners) {
    Surface s;
    s.SetColor(3);
    s.SetFillStyle(SolidFill, 5);
    s.Bar(c[0], c[1], c[2], c[3]);
    const Points lit = LitPixels(s);
    // Both corners are included: 10 to 30 and 20 to 40 are 21 pixels each.
    EXPECT_EQ(lit.size(), 21u * 21u);
    // The set sorts by x and then y, so its first and last elements are the top left and bottom
    // right corners of the bar.
    EXPECT_EQ(*lit.begin(), std::make_pair(10, 20));
    EXPECT_EQ(*lit.rbegin(), std::make_pair(30, 40));
    // The drawing colour is 3 and the fill colour 5, so an outline would show as 3 in the corners.
    EXPECT_EQ(s.Pixel(0, 10, 20), 5);
    EXPECT_EQ(s.Pixel(0, 30, 40), 5);
    EXPECT_EQ(s.GetColor(), 3);
  }
}

TEST(SurfaceRectangle, OutlineWithCornersAndPositionUnchanged) {
  Surface s;
  s.SetColor(4);
  s.MoveTo(7, 8);
  s.Rectangle(20, 15, 10, 10);
  Points expected;
  // Corners are inserted twice, by this loop and the next, which the set absorbs.
  for (int x = 10; x <= 20; ++x) expected.insert({x, 10}), expected.insert({x, 15});
  for (int y = 10; y <= 15; ++y) expected.insert({10, y}), expected.insert({20, y});
  EXPECT_EQ(LitPixels(s), expected);
  EXPECT_EQ(s.Pixel(0, 20, 15), 4);
  EXPECT_EQ(s.GetX(), 7);
  EXPECT_EQ(s.GetY(), 8);
}

TEST(SurfaceText, SetsOnlyGlyphPixelsAndAdvancesEightPerCharacter) {
  Surface s;
  s.SetFillStyle(SolidFill, 1);
  // A filled background of colour 1 lies under the text, so a character that also painted its
  // empty pixels would be noticed.
  s.Bar(90, 40, 130, 70);
  s.SetColor(14);
  s.MoveTo(100, 50);
  s.OutText("AB");
  EXPECT_EQ(s.GetX(), 116);
  EXPECT_EQ(s.GetY(), 50);
  EXPECT_EQ(s.TextWidth("AB"), 16);
  EXPECT_EQ(s.TextHeight("AB"), 8);
  for (int y = 40; y <= 70; ++y)
    for (int x = 90; x <= 130; ++x) {
      int expected = 1;
      if (x >= 100 && x < 116 && y >= 50 && y < 58) {
        // A glyph is eight bytes, one per row, with the leftmost pixel in the top bit. At x = 109
        // the character is B and the column (109 - 100) % 8 = 1, so the mask is 0x40.
        const uint8_t* glyph = Cp437Glyph(x < 108 ? 'A' : 'B');
        if (glyph[y - 50] & (0x80 >> ((x - 100) % 8))) expected = 14;
      }
      ASSERT_EQ(s.Pixel(0, x, y), expected) << x << "," << y;
    }
  // The bar is 31 by 41 and both colours are non-zero, so this count shows that nothing was drawn
  // outside it.
  EXPECT_EQ(LitPixels(s).size(), 31u * 41u);
}

TEST(SurfacePages, DrawingGoesToTheActivePageOnly) {
  Surface s;
  const uint64_t before = s.PageVersion(0);
  s.SetActivePage(1);
  s.SetFillStyle(SolidFill, 2);
  s.Bar(0, 0, 9, 9);
  // GetPixel reads the active page, while Pixel names its page; together they tell the two pages
  // apart.
  EXPECT_EQ(s.GetPixel(5, 5), 2);
  EXPECT_EQ(s.Pixel(0, 5, 5), 0);
  EXPECT_EQ(s.PageVersion(0), before);
  EXPECT_GT(s.PageVersion(1), 0u);
  s.MoveTo(40, 40);
  s.ClearDevice();
  EXPECT_TRUE(LitPixels(s, 1).empty());
  EXPECT_EQ(s.GetX(), 0);
  EXPECT_EQ(s.GetY(), 0);
  // Has to come before the PutPixel below, which draws on the active page and would otherwise
  // raise the version of page 1.
  s.SetActivePage(0);
  const uint64_t v0 = s.PageVersion(0);
  s.PutPixel(1, 1, 7);
  EXPECT_GT(s.PageVersion(0), v0);
}

// One drawing call that leaves the screen, the number of pixels it may light and one of them. Draw
// is a plain function pointer, so the lambdas in the table cannot capture anything.
struct ClipCase {
  const char* Name;
  void (*Draw)(Surface&);
  size_t LitCount;
  std::pair<int, int> SomeLit;  // (-1, -1): nothing on screen
};

TEST(SurfaceClipping, OffScreenDrawingNeverLeavesThePage) {
  // The extreme coordinates make spans that do not fit an int: INT_MIN to INT_MAX is 4294967295
  // steps. The diagonal is cut by the height, at 350 pixels. The rectangle on the border counts
  // its corners with the horizontal sides, which leaves 348 rows for each vertical side.
  const std::vector<ClipCase> cases = {
      {"huge diagonal", [](Surface& s) { s.Line(0, 0, INT_MAX, INT_MAX); }, 350, {349, 349}},
      {"from far negative", [](Surface& s) { s.Line(INT_MIN, 5, 10, 5); }, 11, {0, 5}},
      {"steep far line", [](Surface& s) { s.Line(3, INT_MIN, 3, INT_MAX); }, 350, {3, 0}},
      {"all outside", [](Surface& s) { s.Line(-100, -50, -1, 400); }, 0, {-1, -1}},
      {"bar over everything", [](Surface& s) { s.Bar(-10, -10, 10000, 10000); }, 640 * 350,
       {639, 349}},
      {"rectangle around the screen", [](Surface& s) { s.Rectangle(-5, -5, 644, 354); }, 0,
       {-1, -1}},
      {"rectangle on the border", [](Surface& s) { s.Rectangle(0, 0, 639, 349); },
       2 * 640 + 2 * 348, {639, 349}},
      {"text past the corner",
       [](Surface& s) {
         // Only columns 636 to 639 and rows 346 to 349 of the first block are on screen; the
         // second one would start at x = 644.
         s.MoveTo(636, 346);
         s.OutText("\xDB\xDB");
       },
       4 * 4, {639, 349}},
      {"text above the left edge",
       [](Surface& s) {
         // The lower right quarter of the solid block remains, x and y from 0 to 3.
         s.MoveTo(-4, -4);
         s.OutText("\xDB");
       },
       4 * 4, {0, 0}},
      {"pixels off the page",
       [](Surface& s) {
         s.PutPixel(-1, 0, 3);
         s.PutPixel(640, 0, 3);
         s.PutPixel(0, 350, 3);
         s.SetPixel(2, 0, 0, 3);
       },
       0, {-1, -1}},
  };
  for (const auto& c : cases) {
    Surface s;
    s.SetColor(6);
    s.SetFillStyle(SolidFill, 6);
    c.Draw(s);
    const Points lit = LitPixels(s);
    EXPECT_EQ(lit.size(), c.LitCount) << c.Name;
    // The pair (-1, -1) is no pixel to look for, so it is skipped.
    if (c.SomeLit.first >= 0) {
      EXPECT_TRUE(lit.count(c.SomeLit)) << c.Name;
    }
    // Catches a write that misses page 0 and lands in the other page.
    EXPECT_TRUE(LitPixels(s, 1).empty()) << c.Name;
    EXPECT_EQ(s.GetPixel(-1, -1), 0);
  }
}

}  // namespace
}  // namespace virn
