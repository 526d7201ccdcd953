// The printer-stream preview: the dumps read back onto paper, and refusals of
// streams it does not understand.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Preview.h"
#include "TestRig.h"
#include "print/PrinterDumps.h"

namespace virn::test {
namespace {

using preview::Paper;
using preview::PreviewResult;
using preview::PrinterLanguage;
using preview::Refusal;

// Feeds the output of both dumps to the preview interpreter and checks the paper against the
// screen, dot by dot and by total ink, so that neither missing nor stray dots pass. PreviewTest
// draws one scene on the rig before each of its tests, while the page and refusal tests use short
// hand-written streams. The command line test, built only when VIRN_PREVIEW_BINARY is defined,
// runs the program itself and looks at its exit status, its text and the PNG it writes.
const std::string Esc = "\x1b";

// Something in every colour, lines at the edges, and ink below row 279 that
// must not print.
void DrawScene(Surface& screen) {
  screen.SetActivePage(0);
  screen.ClearDevice();
  for (int c = 1; c < 16; ++c) {
    screen.SetColor(c);
    screen.Line(c * 37, 0, 639 - c * 11, 279);
    screen.PutPixel(c, c, c);
  }
  screen.SetColor(15);
  screen.Rectangle(0, 0, 639, 279);
  screen.MoveTo(100, 120);
  screen.OutText("VIRN 0123");
  screen.Bar(0, 281, 639, 349);
}

bool Interpret(const std::string& stream, PreviewResult& result, Refusal& refusal) {
  return preview::InterpretPrinterStream(reinterpret_cast<const uint8_t*>(stream.data()),
                                         stream.size(), result, refusal);
}

// Counting all the ink catches dots outside the places a test looks at.
int64_t InkedDots(const Paper& paper) {
  std::vector<uint8_t> row(paper.RowBytes());
  int64_t dots = 0;
  for (int y = 0; y < paper.Height(); ++y) {
    paper.PackedRow(y, row.data());
    for (uint8_t b : row) dots += std::popcount(b);
  }
  return dots;
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Start();
    DrawScene(rig.Screen);
  }
  TestRig rig;
};

// Screen column x is raster row x, each pixel two dots wide; at R dpi a dot
// is 300/R paper dots square and the uncompressed printout steps one more
// PCL unit after every row.
TEST_F(PreviewTest, LaserJetRoundTrip) {
  for (int dpi : {75, 100, 150, 300})
    for (bool compressed : {false, true}) {
      LaserJetDump(*rig.P, dpi, "LPT1", compressed);
      PreviewResult result;
      Refusal refusal;
      ASSERT_TRUE(Interpret(rig.ReadFile("LPT1.PRN"), result, refusal)) << refusal.Reason;
      const Paper& paper = result.Sheet;
      EXPECT_EQ(result.Language, PrinterLanguage::Pcl);
      EXPECT_EQ(result.Dpi, dpi);
      EXPECT_EQ(paper.Sheets(), 1);
      // At 75 dpi a dot is 4 paper dots square and the uncompressed pitch is 5, so 640 columns
      // take 3200 rows, still within the 3300 of one 11-inch sheet.
      const int scale = 300 / dpi, pitch = scale + (compressed ? 0 : 1);
      int64_t expected = 0;
      bool same = true;
      // The loops stop at the first missing dot, so expected is a full count only while same
      // holds.
      for (int x = 0; x < 640 && same; ++x)
        for (int y = 0; y < 280 && same; ++y) {
          if (rig.Screen.Pixel(0, x, y) == 0) continue;
          for (int dot = 2 * (279 - y) * scale; dot < 2 * (280 - y) * scale; ++dot)
            for (int row = x * pitch; row < x * pitch + scale; ++row) {
              same = same && paper.Dot(dot, row);
              ++expected;
            }
        }
      EXPECT_TRUE(same) << dpi << " " << compressed;
      EXPECT_EQ(InkedDots(paper), expected) << dpi << " " << compressed;
    }
}

// Column byte i is printer line i, 8 pins for screen columns 8i..8i+7, after
// one blank line; along the line 8 blank columns, then rows 279..0 with the
// colour bits 0|2 in the first and 1|3 in the second column of a pixel.
TEST_F(PreviewTest, DotMatrixRoundTrip) {
  DotMatrixDump(*rig.P, "LPT1");
  PreviewResult result;
  Refusal refusal;
  ASSERT_TRUE(Interpret(rig.ReadFile("LPT1.PRN"), result, refusal)) << refusal.Reason;
  const Paper& paper = result.Sheet;
  EXPECT_EQ(result.Language, PrinterLanguage::EscP);
  EXPECT_EQ(paper.DpiX(), 120);
  EXPECT_EQ(paper.DpiY(), 72);
  int64_t expected = 0;
  int wrong = 0;
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 280; ++y) {
      const int colour = rig.Screen.Pixel(0, x, y);
      for (int half = 0; half < 2; ++half) {
        // Colour 6 (0110) has bit 2 in 0x05 and bit 1 in 0x0A and inks both halves; colour 8
        // (1000) inks only the second.
        const bool ink = colour & (half ? 0x0A : 0x05);
        expected += ink;
        wrong += paper.Dot(8 + 2 * (279 - y) + half, 8 + x) != ink;
      }
    }
  // Keeps an empty scene from passing as a match.
  EXPECT_GT(expected, 1000);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(InkedDots(paper), expected);
}

TEST(PreviewPages, FormFeedsAndLineFeedsMakeSheets) {
  PreviewResult result;
  Refusal refusal;
  // 0x80 is a single dot at the left edge. Two such rows, each followed by a form feed, make two
  // sheets: the second starts at 11 * 300 = 3300, and the last form feed adds no empty sheet.
  const std::string row = Esc + "*t300R" + Esc + "*r0A" + Esc + "*b1W\x80" + Esc + "*rB";
  ASSERT_TRUE(Interpret(row + "\f" + row + "\f", result, refusal));
  EXPECT_EQ(result.Sheet.Sheets(), 2);
  EXPECT_TRUE(result.Sheet.Dot(0, 0));
  EXPECT_TRUE(result.Sheet.Dot(0, 3300));
  EXPECT_EQ(InkedDots(result.Sheet), 2);
  // A dot 12 inches down the ESC/P paper lands on its second sheet.
  ASSERT_TRUE(Interpret(Esc + "3\xD8" + std::string(12, '\n') + Esc + std::string("L\x01\x00\x01", 4), result, refusal));
  // ESC 3 with 0xD8 = 216 feeds 216/216 inch, so twelve line feeds reach row 12 * 72 = 864, past
  // the 792 rows of the first sheet. Bit 0x01 is the lowest pin, 7 rows further down. The explicit
  // length 4 keeps the zero byte in the string.
  EXPECT_EQ(result.Sheet.Sheets(), 2);
  EXPECT_TRUE(result.Sheet.Dot(0, 12 * 72 + 7));
  EXPECT_EQ(InkedDots(result.Sheet), 1);
}

TEST(PreviewRefusals, StreamsItDoesNotUnderstand) {
  const std::string pcl = Esc + "*t150R";
  // The offset is that of the refused byte, or the stream's length with byte -1 when input ends
  // too early. The prefix pcl takes 7 bytes, so the digits of the huge count start at 10 and the
  // fifth, at 14, is refused. An unsupported resolution is reported at its first digit.
  struct Case { std::string name, stream; size_t offset; int byte; };
  const Case cases[] = {
      {"empty", "", 0, -1},
      {"text", "hello", 0, 'h'},
      {"unknown escape", Esc + "E", 1, 'E'},
      {"unknown PCL group", pcl + Esc + "*z1X", 9, 'z'},
      {"unknown PCL command", pcl + Esc + "*r1Q", 11, 'Q'},
      {"PCL text", pcl + "A", 7, 'A'},
      {"unsupported resolution", Esc + "*t120R", 3, '1'},
      {"truncated escape", pcl + Esc + "*b7", 11, -1},
      {"row past the end", pcl + Esc + "*b70W" + std::string(10, '\0'), 23, -1},
      {"huge count", pcl + Esc + "*b99999W", 14, '9'},
      {"sign on a count", pcl + Esc + "*b+1W", 10, '+'},
      {"too many pages", std::string(33, '\f'), 32, '\f'},
      {"ESC/P unknown", Esc + "@" + Esc + "K", 3, 'K'},
      {"ESC/P truncated", Esc + "A", 2, -1},
      {"ESC/P spacing", Esc + "A\x56", 2, 0x56},
      {"ESC/P image past the end", Esc + "L\x40\x02" + std::string(10, '\0'), 14, -1},
      {"ESC/P huge image", Esc + "L\xFF\xFF", 4, -1},
      {"ESC/P stray byte", "  X", 2, 'X'},
      {"ESC/P paper runs out", std::string(2112, '\n'), 2111, '\n'},
  };
  for (const Case& c : cases) {
    PreviewResult result;
    Refusal refusal;
    EXPECT_FALSE(Interpret(c.stream, result, refusal)) << c.name;
    EXPECT_EQ(refusal.Offset, c.offset) << c.name;
    EXPECT_EQ(refusal.Byte, c.byte) << c.name;
    EXPECT_FALSE(refusal.Reason.empty()) << c.name;
  }
  PreviewResult result;
  Refusal refusal;
  // These are the longest runs accepted: 32 form feeds for 32 sheets, and 2111 line feeds, since
  // at six lines an inch 32 * 11 * 6 = 2112 would use up the paper.
  EXPECT_TRUE(Interpret(std::string(32, '\f'), result, refusal));
  EXPECT_TRUE(Interpret(std::string(2111, '\n'), result, refusal));
  ASSERT_FALSE(Interpret("hello", result, refusal));
  EXPECT_EQ(preview::FormatRefusal("F.PRN", refusal),
            "virn-print-preview: F.PRN: offset 0: unexpected byte 0x68 (neither a PCL nor an "
            "ESC/P stream)");
  ASSERT_FALSE(Interpret(Esc + "A", result, refusal));
  EXPECT_EQ(preview::FormatRefusal("F.PRN", refusal),
            "virn-print-preview: F.PRN: offset 2: unexpected end of input (stream ends inside "
            "ESC A)");
}

#ifdef VIRN_PREVIEW_BINARY
// Returns the exit status, or -1 if the pipe cannot be opened or the program does not exit
// normally. The 2>&1 brings error text into output as well.
int RunPreview(const std::string& arguments, std::string& output) {
  FILE* pipe = ::popen((std::string(VIRN_PREVIEW_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  output.clear();
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PreviewTest, CommandLine) {
  DotMatrixDump(*rig.P, "LPT1");
  const std::string in = (rig.Dir() / "LPT1.PRN").string();
  std::string output;
  ASSERT_EQ(RunPreview(in, output), 0) << output;
  std::ifstream png(in + ".png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // PNG integers are big-endian. After the 8-byte signature and 8 bytes of chunk length and type,
  // the width is at 16 and the height at 20. The uint8_t casts prevent sign extension.
  auto be32 = [&](size_t at) {
    return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
           (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), 960);  // 8 inches at 120 dpi
  EXPECT_EQ(be32(20), 792);  // one 11-inch sheet at 72 dpi

  // The row command ends at 7 + 6 = 13 with none of its 70 bytes following; a refused stream must
  // leave no PNG behind.
  rig.WriteFile("BAD.PRN", Esc + "*t150R" + Esc + "*b70W");
  const std::string bad = (rig.Dir() / "BAD.PRN").string();
  EXPECT_EQ(RunPreview(bad + " -o " + (rig.Dir() / "bad.png").string(), output), 1);
  EXPECT_EQ(output, "virn-print-preview: " + bad +
                        ": offset 13: unexpected end of input (raster row of 70 bytes, 0 left)\n");
  EXPECT_FALSE(std::filesystem::exists(rig.Dir() / "bad.png"));
}
#endif

}  // namespace
}  // namespace virn::test
