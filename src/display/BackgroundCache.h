// The saved empty trace window: one bit plane of a rectangle, one bit per
// pixel, bit 7 leftmost, and the masks and offsets to repaint it.
#pragma once
#include <cstdint>
#include <vector>

namespace virn {

struct BackgroundCache {
  std::vector<uint8_t> Bits;  // empty when there is no cache
  bool Present = false;
  uint16_t LeftMask = 0, RightMask = 0, Rows = 0, MiddleBytes = 0, BytesPerRow = 0,
           LineBytes = 0, LineSkip = 0, PageShift = 0, SetResetMask = 0, CacheSize = 0,
           WindowOffset = 0;
  // Rectangle and colour it was built from.
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Colour = 0;
};

}  // namespace virn
