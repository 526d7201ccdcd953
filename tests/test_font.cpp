// The generated code page 437 font and the PNG screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Cp437.h"
#include "platform/EgaPalette.h"
#include "platform/Font.h"
#include "platform/Png.h"
#include "platform/Surface.h"

namespace virn {
namespace {

// A glyph is GlyphHeight bytes, one per pixel row, so it is blank only when each of them is 0.
bool Blank(uint8_t code) {
  const uint8_t* g = Cp437Glyph(code);
  return std::all_of(g, g + GlyphHeight, [](uint8_t row) { return row == 0; });
}

TEST(Font, GlyphFacts) {
  EXPECT_TRUE(Blank(0));
  EXPECT_TRUE(Blank(' '));
  const uint8_t* full = Cp437Glyph(219);
  EXPECT_TRUE(std::all_of(full, full + GlyphHeight, [](uint8_t row) { return row == 0xFF; }));
  EXPECT_FALSE(Blank('A'));
  // Guards against a table that returns one shape for different codes.
  EXPECT_FALSE(std::equal(Cp437Glyph('A'), Cp437Glyph('A') + GlyphHeight, Cp437Glyph('B')));
  // Every code but the blanks (NUL, space, the no-break space 255) has a glyph,
  // the ones drawn for the symbols the console font lacks included.
  for (int code = 1; code < 255; ++code) {
    if (code == ' ') continue;
    EXPECT_FALSE(Blank(uint8_t(code))) << code;
  }
  for (int code : {16, 17, 158, 169, 236, 239, 240}) EXPECT_FALSE(Blank(uint8_t(code))) << code;
  // The arrows 24..27 are four different glyphs.
  for (int a = 24; a <= 27; ++a)
    for (int b = a + 1; b <= 27; ++b)
      EXPECT_FALSE(std::equal(Cp437Glyph(a), Cp437Glyph(a) + GlyphHeight, Cp437Glyph(b)));
}

TEST(Font, UnicodeTableBothWays) {
  // Codes below 32 and code 127 stand for symbols here, not control characters: 24 is the up
  // arrow, 0x2191.
  const std::vector<std::pair<uint8_t, uint32_t>> pairs = {
      {'A', 'A'}, {24, 0x2191}, {25, 0x2193}, {26, 0x2192}, {27, 0x2190}, {130, 0xE9},
      {230, 0xB5}, {219, 0x2588}, {127, 0x2302}, {16, 0x25BA}, {240, 0x2261}};
  for (auto [code, cp] : pairs) {
    EXPECT_EQ(Cp437ToUnicode(code), cp) << int(code);
    // None of the pairs has code 0, so a lookup that returns true without writing its result still
    // fails the comparison.
    uint8_t back = 0;
    EXPECT_TRUE(UnicodeToCp437(cp, back));
    EXPECT_EQ(back, code);
  }
  uint8_t none;
  EXPECT_FALSE(UnicodeToCp437(0x20AC, none));  // the euro sign came after the PC
}

TEST(Png, RoundTripInTheEgaPalette) {
  Surface s;
  // Stripes three pixels wide run through all 16 colours and move by one colour per line, so a
  // shifted, swapped or repeated line shows. At x = 4, y = 15 the colour is (1 + 15) % 16 = 0.
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) s.SetPixel(1, x, y, uint8_t((x / 3 + y) % 16));
  const std::string path = (std::filesystem::path(testing::TempDir()) / "virn_png_test.png").string();
  std::string error;
  ASSERT_TRUE(WritePagePng(s, 1, path, error)) << error;

  png_image image{};
  // libpng's simplified API needs a zeroed structure with the version set before the read begins.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, unsigned(ScreenWidth));
  EXPECT_EQ(image.height, unsigned(ScreenHeight));
  // The format is chosen after the header is read, which fills in the file's own format, and
  // before PNG_IMAGE_SIZE, which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  // Removed before the comparison, since a failing ASSERT there leaves the test at once.
  std::filesystem::remove(path);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const uint32_t want = EgaPalette[s.Pixel(1, x, y)];
      // Rows are packed without padding, three bytes to a pixel, so pixel (2, 0) starts at byte 6.
      const uint8_t* p = &rgb[(size_t(y) * ScreenWidth + x) * 3];
      ASSERT_EQ(uint32_t(p[0] << 16 | p[1] << 8 | p[2]), want) << x << "," << y;
    }
}

TEST(Png, FailureSaysWhy) {
  Surface s;
  std::string error;
  EXPECT_FALSE(WritePagePng(s, 0, "/nonexistent-dir/shot.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
  // Emptied so that the first message cannot satisfy the last check.
  error.clear();
  // The directory exists this time, so the page number 2 has to cause the failure.
  EXPECT_FALSE(WritePagePng(s, 2, testing::TempDir() + "/x.png", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace virn
