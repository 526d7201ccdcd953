// Epson ESC/P bit-image graphics for 8-pin heads, as far as the dot-matrix
// dump uses it.
#include <algorithm>
#include <string>

#include "StreamReader.h"
#include "print/PrinterCodes.h"

namespace virn::preview {

namespace {

constexpr int PaperWidth = EscPImageDotsPerInch * 8;  // 80 pica columns
constexpr int SheetLength = EscPPinsPerInch * 11;     // 11-inch fanfold sheets
// Head height is kept in 1/216 inch while dots lie on 1/72 inch rows, so three units make one pin
// row.
constexpr int LineUnitsPerRow = EscPLineUnitsPerInch / EscPPinsPerInch;  // 3
constexpr int BlankWidth = EscPImageDotsPerInch / EscPCharactersPerInch;  // 12 dots
constexpr int DefaultLineSpacing = EscPLineUnitsPerInch / 6;              // 1/6 inch
constexpr int LargestSpacing72 = 85;  // ESC A takes 0..85
constexpr int Pins = 8;
// Expressed in the units of y_, so the two compare directly: one sheet is 792 rows times 3, or
// 2376 units.
constexpr int64_t PaperEnd = static_cast<int64_t>(MaxSheets) * SheetLength * LineUnitsPerRow;

class EscPPrinter {
 public:
  explicit EscPPrinter(StreamReader& in)
      : in_(in), paper_(PaperWidth, SheetLength, EscPImageDotsPerInch, EscPPinsPerInch) {}

  // Good for one call per printer, because the finished paper is moved into the result. A refused
  // command ends the run before the result is touched.
  bool Run(PreviewResult& result) {
    while (!in_.AtEnd()) {
      size_t offset = in_.Position();
      uint8_t byte = *in_.Here();
      in_.Skip(1);
      switch (byte) {
        case PrinterBlank:
          x_ += BlankWidth;
          break;
        case PrinterCarriageReturn:
          x_ = 0;
          break;
        case PrinterLineFeed:
          x_ = 0;
          y_ += spacing_;
          // Checked on each feed, since only line feeds move the head down; a band starting on the
          // last rows can still reach past the end, and Paper::Ink drops those dots.
          if (y_ >= PaperEnd)
            return in_.Refuse(offset, "paper runs past " + std::to_string(MaxSheets) + " sheets");
          break;
        case PrinterEscape:
          if (!Escape()) return false;
          break;
        default:
          return in_.Refuse(offset, "not an ESC/P command");
      }
    }
    // Rounds the lowest inked row up to whole sheets: 792 rows give 1, 793 give 2. Trailing line
    // feeds add no sheet, and a dump without ink still yields one.
    int64_t sheets = (paper_.InkedRows() + SheetLength - 1) / SheetLength;
    paper_.SetSheets(static_cast<int>(std::max<int64_t>(1, sheets)));
    result.Language = PrinterLanguage::EscP;
    result.Dpi = 0;
    result.Sheet = std::move(paper_);
    return true;
  }

 private:
  bool Escape() {
    size_t offset = in_.Position();
    uint8_t command = 0, n = 0;
    if (!in_.Take(command, "an escape sequence")) return false;
    switch (command) {
      // Resets the spacing only; the head stays where it is and the ink already placed remains.
      case EscPInitialise:
        spacing_ = DefaultLineSpacing;
        return true;
      case EscPLineSpacing72:
        if (!in_.Take(n, "ESC A")) return false;
        if (n > LargestSpacing72) return in_.Refuse(offset + 1, "line spacing above 85/72 inch");
        // Converts 1/72 to 1/216 inch: n = 8 becomes 24 units, exactly the 8 pin rows of one band,
        // so successive bands join without a gap.
        spacing_ = n * LineUnitsPerRow;
        return true;
      case EscPLineSpacing216:
        if (!in_.Take(n, "ESC 3")) return false;
        spacing_ = n;
        return true;
      case EscPDoubleDensityImage:
        return BitImage();
      default:
        return in_.Refuse(offset, "not an ESC/P command this tool knows");
    }
  }

  // ESC L nL nH: n columns of 8 pins at 120 per inch from the head position.
  bool BitImage() {
    uint8_t low = 0, high = 0;
    if (!in_.Take(low, "ESC L") || !in_.Take(high, "ESC L")) return false;
    // Low byte first: 0xC0 0x03 is 192 + 768 = 960 columns, the full paper width.
    size_t count = low + 256u * high;
    // Must come before the loop, which reads the columns straight from the buffer.
    if (count > in_.Remaining())
      return in_.Refuse(in_.Size(), "bit image of " + std::to_string(count) + " columns, " +
                                        std::to_string(in_.Remaining()) + " bytes left");
    const uint8_t* columns = in_.Here();
    int64_t top = y_ / LineUnitsPerRow;  // the pin row at or above the head
    // Columns beyond the right edge are not drawn, yet all of them are skipped below so that their
    // data is not read as commands.
    for (size_t k = 0; k < count && x_ + static_cast<int64_t>(k) < PaperWidth; ++k)
      for (int pin = 0; pin < Pins; ++pin)
        if (columns[k] & (0x80 >> pin)) paper_.Ink(x_ + static_cast<int64_t>(k), top + pin);
    in_.Skip(count);
    x_ += static_cast<int64_t>(count);
    return true;
  }

  StreamReader& in_;
  Paper paper_;
  int spacing_ = DefaultLineSpacing;  // in 1/216 inch
  int64_t x_ = 0;                     // dots of 1/120 inch from the left edge
  int64_t y_ = 0;                     // 1/216 inch from the top of the paper
};

}  // namespace

bool InterpretEscP(StreamReader& in, PreviewResult& result) { return EscPPrinter(in).Run(result); }

}  // namespace virn::preview
