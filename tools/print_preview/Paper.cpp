/*
 * Stores printed dots one bit each, in a separate buffer per sheet, with rows numbered
 * continuously down the paper. A sheet's buffer is allocated when its first dot is inked, so
 * untouched sheets cost almost nothing and read back as blank. Inking also records the lowest row
 * reached, from which a caller can work out the paper's length.
 */
#include <algorithm>

#include "Preview.h"

namespace virn::preview {

Paper::Paper(int sheetWidth, int sheetHeight, int dpiX, int dpiY)
    : sheetWidth_(sheetWidth), sheetHeight_(sheetHeight), dpiX_(dpiX), dpiY_(dpiY) {}

bool Paper::Dot(int64_t x, int64_t y) const {
  if (x < 0 || x >= sheetWidth_ || y < 0 || sheetHeight_ == 0) return false;
  int64_t sheet = y / sheetHeight_;
  if (sheet >= static_cast<int64_t>(bits_.size()) || bits_[sheet].empty()) return false;
  int64_t row = y % sheetHeight_;
  return (bits_[sheet][row * RowBytes() + x / 8] >> (7 - x % 8)) & 1;
}

void Paper::Ink(int64_t x, int64_t y) {
  if (x < 0 || x >= sheetWidth_ || y < 0 || sheetHeight_ == 0) return;
  int64_t sheet = y / sheetHeight_;
  if (sheet >= MaxSheets) return;
  // Sheets skipped over are added as empty buffers.
  if (sheet >= static_cast<int64_t>(bits_.size())) bits_.resize(sheet + 1);
  std::vector<uint8_t>& bits = bits_[sheet];
  if (bits.empty()) bits.assign(RowBytes() * sheetHeight_, 0);
  int64_t row = y % sheetHeight_;
  // Bit 7 is the leftmost dot: x = 10 sets 0x20 in the row's second byte.
  bits[row * RowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  inkedRows_ = std::max(inkedRows_, y + 1);
}

void Paper::PackedRow(int y, uint8_t* out) const {
  size_t bytes = RowBytes();
  int sheet = sheetHeight_ ? y / sheetHeight_ : 0;
  if (y < 0 || sheet >= static_cast<int>(bits_.size()) || bits_[sheet].empty()) {
    std::fill_n(out, bytes, uint8_t{0});
    return;
  }
  std::copy_n(bits_[sheet].data() + static_cast<size_t>(y % sheetHeight_) * bytes, bytes, out);
}

}  // namespace virn::preview
