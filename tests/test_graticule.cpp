// The graticule's pixels, the cached empty window and the page copy.
#include <gtest/gtest.h>

#include "TestRig.h"
#include "display/Graticule.h"
#include "display/Layout.h"

namespace virn {
namespace {

using test::TestRig;

// The lit pixels of the graticule, written from the lines' patterns.
bool GraticulePixel(int x, int y) {
  // The window includes both corners, (1, 1) and (500, 256); everything outside it stays dark.
  if (x < 1 || x > 500 || y < 1 || y > 256) return false;
  if (x == 50 && y <= 254 && y % 2 == 0) return true;
  if ((x == 100 || x == 150 || x == 200 || x == 300 || x == 350 || x == 400 || x == 450) &&
      y % 2 == 0)
    return true;
  // The centre column is dashed two on, two off: y = 1, 2, 5 and 6 are lit, 3 and 4 are dark.
  if (x == 250 && y <= 254 && (y - 1) % 4 < 2) return true;
  for (int h : {26, 51, 77, 102, 153, 179, 204, 230})
    if (y == h && x % 2 == 1 && x <= 499) return true;
  // The centre row has the opposite phase and starts with its gap: x = 1 and 2 are dark, 3 and 4
  // are lit.
  if (y == 128 && (x - 1) % 4 >= 2) return true;
  return false;
}

void FillPage(TestRig& rig, int page, int colour) {
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      rig.Screen.SetPixel(page, x, y, static_cast<uint8_t>(colour));
}

// An empty window with the graticule on page 0, cached.
void DrawEmptyWindow(TestRig& rig) {
  // The order matters: the cache takes its bits from the pixels on page 0, so the window must be
  // cleared and the graticule drawn before it is built.
  FillBox(*rig.P, 1, 1, 500, 256, 0);
  DrawGraticule(*rig.P);
  BuildBackgroundCache(*rig.P, 1, 1, 500, 256, rig.P->GraticuleColour, 0);
}

TEST(Graticule, LitPixels) {
  TestRig rig;
  rig.Start();
  FillPage(rig, 0, 0);
  DrawGraticule(*rig.P);
  const int colour = rig.P->GraticuleColour;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      ASSERT_EQ(rig.Screen.Pixel(0, x, y), GraticulePixel(x, y) ? colour : 0) << x << "," << y;
  // Spot checks of the table's own words.
  EXPECT_EQ(rig.Screen.Pixel(0, 50, 254), colour);
  // Row 256 is even, but the line at x = 50 ends at 254, while the one at x = 100 runs on to 256.
  EXPECT_EQ(rig.Screen.Pixel(0, 50, 256), 0);
  EXPECT_EQ(rig.Screen.Pixel(0, 100, 256), colour);
  EXPECT_EQ(rig.Screen.Pixel(0, 250, 1), colour);
  EXPECT_EQ(rig.Screen.Pixel(0, 250, 3), 0);
  EXPECT_EQ(rig.Screen.Pixel(0, 500, 128), colour);
  EXPECT_EQ(rig.Screen.Pixel(0, 500, 26), 0);
}

TEST(Graticule, CacheGeometryOfTheTraceWindow) {
  TestRig rig;
  rig.Start();
  DrawEmptyWindow(rig);
  const BackgroundCache& c = rig.P->Cache;
  EXPECT_TRUE(c.Present);
  // The window starts at x = 1, so the mask drops bit 7 of the first byte, which is x = 0.
  EXPECT_EQ(c.LeftMask, 0x7F);
  // The last byte covers x = 496 to 503, of which only the five leftmost pixels, up to 500, belong
  // to the window.
  EXPECT_EQ(c.RightMask, 0xF8);
  EXPECT_EQ(c.Rows, 256);
  // Pixels 1 to 500 touch bytes 0 to 62, 63 in all; without the two masked edge bytes, 61 remain.
  EXPECT_EQ(c.MiddleBytes, 61);
  EXPECT_EQ(c.BytesPerRow, 63);
  EXPECT_EQ(c.LineBytes, 80);
  EXPECT_EQ(c.LineSkip, 18);
  EXPECT_EQ(c.PageShift, 15);
  EXPECT_EQ(c.SetResetMask, 0x0D);  // colour 2
  // 256 rows of 63 bytes.
  EXPECT_EQ(c.CacheSize, 16128);
  EXPECT_EQ(c.WindowOffset, 80);
  ASSERT_EQ(c.Bits.size(), 16128u);
  // One bit per pixel of bytes columns 0..62, bit 7 leftmost.
  for (int r = 0; r < 256; ++r)
    for (int x = 0; x < 504; ++x) {
      const bool bit = c.Bits[r * 63 + x / 8] & (0x80 >> (x % 8));
      ASSERT_EQ(bit, GraticulePixel(x, r + 1)) << x << "," << r + 1;
    }
  FreeBackgroundCache(*rig.P);
  EXPECT_FALSE(rig.P->Cache.Present);
  EXPECT_TRUE(rig.P->Cache.Bits.empty());
}

TEST(Graticule, RestoreRepaintsOnlyTheWindow) {
  TestRig rig;
  rig.Start();
  DrawEmptyWindow(rig);
  // Colour 9 is neither background nor graticule, so a pixel the restore wrongly touches or misses
  // shows up.
  FillPage(rig, 1, 9);
  RestoreBackground(*rig.P, 1);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      // Pixels 0 and 501 to 503 share bytes with the window, so this also checks that the edge
      // masks protect them.
      const bool inside = x >= 1 && x <= 500 && y >= 1 && y <= 256;
      const int expected = inside ? (GraticulePixel(x, y) ? rig.P->GraticuleColour : 0) : 9;
      ASSERT_EQ(rig.Screen.Pixel(1, x, y), expected) << x << "," << y;
    }
}

TEST(Graticule, MonochromeCacheUsesPlaneZero) {
  TestRig rig;
  rig.Start();
  Program& p = *rig.P;
  p.GraticuleColour = 7;
  FillBox(p, 1, 1, 500, 256, 0);
  DrawGraticule(p);
  // Both pixels are set before the cache is built. It keeps one bit per pixel, so colour 6 comes
  // back as background and colour 1 as the full graticule colour 7.
  rig.Screen.SetPixel(0, 10, 10, 6);  // plane 0 clear
  rig.Screen.SetPixel(0, 11, 10, 1);  // plane 0 set
  BuildBackgroundCache(p, 1, 1, 500, 256, 7, 0);
  // The mask is the complement of the colour in four bits: 7 gives 8, as 2 gives 0x0D.
  EXPECT_EQ(p.Cache.SetResetMask, 0x08);
  FillPage(rig, 1, 15);
  RestoreBackground(p, 1);
  EXPECT_EQ(rig.Screen.Pixel(1, 10, 10), 0);
  EXPECT_EQ(rig.Screen.Pixel(1, 11, 10), 7);
  EXPECT_EQ(rig.Screen.Pixel(1, 100, 2), 7);
  EXPECT_EQ(rig.Screen.Pixel(1, 100, 3), 0);
  EXPECT_EQ(rig.Screen.Pixel(1, 0, 3), 15);
}

TEST(Graticule, CopyCoversTheWholeByteColumns) {
  TestRig rig;
  rig.Start();
  DrawEmptyWindow(rig);
  FillPage(rig, 0, 0);
  // The pattern runs from 1 to 15 and never gives 0, so a copied pixel always differs from the
  // blank page 0.
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      rig.Screen.SetPixel(1, x, y, static_cast<uint8_t>(1 + (x + 3 * y) % 15));
  CopyTraceWindow(*rig.P, 1, 0);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      // Unlike the restore, the copy moves whole bytes without edge masks: 63 bytes are 504
      // pixels, so x = 0 and 501 to 503 come along.
      const bool copied = x <= 503 && y >= 1 && y <= 256;
      ASSERT_EQ(rig.Screen.Pixel(0, x, y), copied ? rig.Screen.Pixel(1, x, y) : 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace virn
