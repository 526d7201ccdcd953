#include "display/Graticule.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "display/Layout.h"
#include "platform/EgaPalette.h"

namespace virn {

namespace {

constexpr int PixelsPerByte = 8;  // one display byte of a plane covers 8 pixels
constexpr uint16_t VerticalPattern = 0xAAAA, CentreVerticalPattern = 0x3333;
constexpr uint16_t HorizontalPattern = 0x5555, CentreHorizontalPattern = 0xCCCC;

bool IsPage(int page) { return page >= 0 && page < PageCount; }

// The eight pixels of a plane byte as eight bytes of 0 or 1 in memory order,
// bit 7 (the leftmost pixel) first: the byte is copied into every lane, each
// lane keeps its own bit, and a lane that is not zero becomes 1.
// Lane k (byte k in memory, little-endian) keeps bit 7 - k.
static_assert(std::endian::native == std::endian::little);
uint64_t ExpandedByte(uint8_t bits) {
  uint64_t lanes = (bits * 0x0101010101010101ull) & 0x0102040810204080ull;
  lanes = (lanes + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull;
  return lanes >> 7;
}

}  // namespace

void DrawGraticule(Program& p) {
  const int colour = p.GraticuleColour;
  // The first division line stops one pixel short of the bottom.
  PatternLine(p, 50, PlotTop, 50, PlotBottom - 1, colour, VerticalPattern);
  for (int x : {100, 150, 200}) PatternLine(p, x, PlotTop, x, PlotBottom, colour, VerticalPattern);
  PatternLine(p, 250, PlotTop, 250, PlotBottom, colour, CentreVerticalPattern);
  for (int x : {300, 350, 400, 450})
    PatternLine(p, x, PlotTop, x, PlotBottom, colour, VerticalPattern);
  for (int y : {26, 51, 77, 102})
    PatternLine(p, PlotLeft, y, PlotRight, y, colour, HorizontalPattern);
  PatternLine(p, PlotLeft, 128, PlotRight, 128, colour, CentreHorizontalPattern);
  for (int y : {153, 179, 204, 230})
    PatternLine(p, PlotLeft, y, PlotRight, y, colour, HorizontalPattern);
}

void BuildBackgroundCache(Program& p, int x1, int y1, int x2, int y2, int colour, int page) {
  FreeBackgroundCache(p);
  BackgroundCache& c = p.Cache;
  // The rectangle is kept on the screen and at least two byte columns wide,
  // which the masks and the row layout assume.
  x1 = std::clamp(x1, 0, ScreenWidth - 1 - PixelsPerByte);
  x2 = std::clamp(x2, (x1 / PixelsPerByte + 1) * PixelsPerByte, ScreenWidth - 1);
  y1 = std::clamp(y1, 0, ScreenHeight - 1);
  y2 = std::clamp(y2, y1, ScreenHeight - 1);
  c.X1 = x1, c.Y1 = y1, c.X2 = x2, c.Y2 = y2, c.Colour = colour & 0x0F;

  c.LeftMask = static_cast<uint16_t>(0xFF >> (x1 % PixelsPerByte));
  c.RightMask = static_cast<uint16_t>(~(0x7F >> (x2 % PixelsPerByte)) & 0xFF);
  c.SetResetMask = static_cast<uint16_t>(c.Colour ^ 0x0F);
  c.Rows = static_cast<uint16_t>(y2 - y1 + 1);
  c.MiddleBytes = static_cast<uint16_t>(x2 / PixelsPerByte - x1 / PixelsPerByte - 1);
  c.BytesPerRow = static_cast<uint16_t>(c.MiddleBytes + 2);
  c.CacheSize = static_cast<uint16_t>(c.Rows * c.BytesPerRow);
  c.Bits.assign(c.CacheSize, 0);
  c.LineBytes = static_cast<uint16_t>((p.M.Screen.GetMaxX() + 1) / PixelsPerByte);
  c.LineSkip = static_cast<uint16_t>(c.LineBytes + 1 - c.BytesPerRow);
  c.WindowOffset = static_cast<uint16_t>(x1 / PixelsPerByte + y1 * c.LineBytes);
  const long pageBytes = static_cast<long>(p.M.Screen.GetMaxY() + 1) * c.LineBytes;
  c.PageShift = 0;
  while ((pageBytes >> c.PageShift) != 0) ++c.PageShift;
  c.Present = true;

  // The lowest plane the colour uses; a colour of no planes saves nothing.
  int plane = 0;
  while (plane < EgaPlaneCount && !(c.Colour & (1 << plane))) ++plane;
  if (plane == EgaPlaneCount || !IsPage(page)) return;

  const uint8_t* data = p.M.Screen.PageData(page);
  const int firstX = (x1 / PixelsPerByte) * PixelsPerByte;
  for (int r = 0; r < c.Rows; ++r) {
    const uint8_t* row = data + (y1 + r) * ScreenWidth + firstX;
    uint8_t* bits = c.Bits.data() + r * c.BytesPerRow;
    for (int b = 0; b < c.BytesPerRow; ++b) {
      uint8_t byte = 0;
      for (int i = 0; i < PixelsPerByte; ++i)
        byte = static_cast<uint8_t>(byte << 1 | ((row[b * PixelsPerByte + i] >> plane) & 1));
      bits[b] = byte;
    }
  }
}

void RestoreBackground(Program& p, int page) {
  const BackgroundCache& c = p.Cache;
  if (!IsPage(page) || !c.Present || c.Bits.size() < static_cast<size_t>(c.Rows) * c.BytesPerRow)
    return;

  // A 1 bit gives the cache colour, a 0 bit black: the planes the colour does
  // not use are forced to 0 and the others take the bit. The edge bytes keep
  // the pixels their masks leave out. (Everything is held in locals: the
  // byte stores could otherwise alias the cache fields.)
  const uint64_t on = static_cast<uint8_t>(c.Colour);
  const uint64_t leftKeep = ~(ExpandedByte(static_cast<uint8_t>(c.LeftMask)) * 0xFF);
  const uint64_t rightKeep = ~(ExpandedByte(static_cast<uint8_t>(c.RightMask)) * 0xFF);
  const int rows = c.Rows, bytesPerRow = c.BytesPerRow, last = bytesPerRow - 1;
  const uint8_t* cache = c.Bits.data();
  uint64_t expanded[256];  // the eight pixels of each cache byte value
  for (int v = 0; v < 256; ++v) expanded[v] = ExpandedByte(static_cast<uint8_t>(v)) * on;
  uint8_t* row =
      p.M.Screen.PageData(page) + c.Y1 * ScreenWidth + (c.X1 / PixelsPerByte) * PixelsPerByte;
  for (int r = 0; r < rows; ++r, row += ScreenWidth, cache += bytesPerRow) {
    uint64_t pixels;
    std::memcpy(&pixels, row, sizeof pixels);
    pixels = (pixels & leftKeep) | (expanded[cache[0]] & ~leftKeep);
    std::memcpy(row, &pixels, sizeof pixels);
    for (int b = 1; b < last; ++b) {
      pixels = expanded[cache[b]];
      std::memcpy(row + b * PixelsPerByte, &pixels, sizeof pixels);
    }
    std::memcpy(&pixels, row + last * PixelsPerByte, sizeof pixels);
    pixels = (pixels & rightKeep) | (expanded[cache[last]] & ~rightKeep);
    std::memcpy(row + last * PixelsPerByte, &pixels, sizeof pixels);
  }
  p.M.Screen.MarkChanged(page);
}

void CopyTraceWindow(Program& p, int fromPage, int toPage) {
  const BackgroundCache& c = p.Cache;
  if (!IsPage(fromPage) || !IsPage(toPage) || fromPage == toPage) return;
  const uint8_t* from = p.M.Screen.PageData(fromPage);
  uint8_t* to = p.M.Screen.PageData(toPage);
  const int firstX = (c.X1 / PixelsPerByte) * PixelsPerByte;
  const size_t rowBytes = static_cast<size_t>(c.BytesPerRow) * PixelsPerByte;
  for (int r = 0; r < c.Rows; ++r) {
    const size_t offset = static_cast<size_t>(c.Y1 + r) * ScreenWidth + firstX;
    std::memcpy(to + offset, from + offset, rowBytes);
  }
  p.M.Screen.MarkChanged(toPage);
}

void FreeBackgroundCache(Program& p) {
  // The geometry stays, as the page copy still uses it.
  std::vector<uint8_t>().swap(p.Cache.Bits);
  p.Cache.Present = false;
}

}  // namespace virn
