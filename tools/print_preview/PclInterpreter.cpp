// HP PCL raster graphics, as far as the LaserJet dump uses it.
#include <algorithm>
#include <string>

#include "StreamReader.h"
#include "print/PrinterCodes.h"

namespace virn::preview {

namespace {

constexpr int LetterWidth = PclUnitsPerInch * 17 / 2;  // 8.5 inch
constexpr int LetterHeight = PclUnitsPerInch * 11;     // 11 inch
constexpr int64_t LargestValue = 32767;  // PCL values and raster counts stay below this
constexpr int DefaultResolution = 75;

bool IsSupportedResolution(int64_t dpi) {
  return dpi == 75 || dpi == 100 || dpi == 150 || dpi == 300;
}

// ESC "*" group [sign] [digits] terminator, the ESC already taken.
struct PclCommand {
  uint8_t Group = 0;
  uint8_t Sign = 0;  // 0, '+' or '-'
  int64_t Value = 0;
  uint8_t Terminator = 0;
  // Kept so that Execute can blame the exact byte. With ESC at offset 0, ESC*p-50Y gives 2, 3, 4
  // and 6.
  size_t GroupOffset = 0, SignOffset = 0, ValueOffset = 0, TerminatorOffset = 0;
};

// Only the syntax is checked here; Execute judges whether group, sign, value and terminator fit
// together. Missing digits leave Value at 0.
bool ReadCommand(StreamReader& in, PclCommand& command) {
  uint8_t byte = 0;
  size_t offset = in.Position();
  if (!in.Take(byte, "an escape sequence")) return false;
  if (byte != PclParameterised) return in.Refuse(offset, "not a PCL command this tool knows");
  command.GroupOffset = in.Position();
  if (!in.Take(command.Group, "an escape sequence")) return false;
  command.SignOffset = command.ValueOffset = in.Position();
  if (!in.AtEnd() && (*in.Here() == '+' || *in.Here() == '-')) {
    command.Sign = *in.Here();
    in.Skip(1);
    command.ValueOffset = in.Position();
  }
  while (!in.AtEnd() && *in.Here() >= '0' && *in.Here() <= '9') {
    command.Value = command.Value * 10 + (*in.Here() - '0');
    // Testing after every digit keeps Value small enough that the next multiplication by 10 cannot
    // overflow, however long the digit run is.
    if (command.Value > LargestValue) return in.Refuse(in.Position(), "value too large");
    in.Skip(1);
  }
  command.TerminatorOffset = in.Position();
  return in.Take(command.Terminator, "an escape sequence");
}

// Run loops over the stream, ejecting on form feeds and passing each parsed escape command to
// Execute, which changes the cursor and raster state or has TransferRow ink the paper. The first
// refusal stops the run and leaves the result unfilled. The paper is moved out at the end, so an
// instance serves for one run.
class PclPrinter {
 public:
  explicit PclPrinter(StreamReader& in)
      : in_(in), paper_(LetterWidth, LetterHeight, PclUnitsPerInch, PclUnitsPerInch) {}

  bool Run(PreviewResult& result) {
    while (!in_.AtEnd()) {
      size_t offset = in_.Position();
      // Checked only when another byte follows, so a stream may end right after the eject that
      // fills the last sheet.
      if (sheet_ == MaxSheets)
        return in_.Refuse(offset, "more than " + std::to_string(MaxSheets) + " pages");
      uint8_t byte = *in_.Here();
      in_.Skip(1);
      if (byte == PrinterFormFeed) {
        EjectPage();
        continue;
      }
      if (byte != PrinterEscape) return in_.Refuse(offset, "not a PCL command");
      PclCommand command;
      if (!ReadCommand(in_, command) || !Execute(command)) return false;
      pageStarted_ = true;
    }
    // A trailing form feed adds no blank sheet: two ejected pages give 2 + 0, while one ejected
    // page and an unfinished one give 1 + 1. Commands without ink also start a page.
    paper_.SetSheets(std::max(1, sheet_ + (pageStarted_ ? 1 : 0)));
    result.Language = PrinterLanguage::Pcl;
    result.Dpi = dpi_;
    result.Sheet = std::move(paper_);
    return true;
  }

 private:
  bool Execute(const PclCommand& c) {
    if (c.Sign && c.Group != 'p') return in_.Refuse(c.SignOffset, "no sign is allowed here");
    switch (c.Group) {
      case 't':
        if (c.Terminator != 'R') break;
        if (!IsSupportedResolution(c.Value))
          return in_.Refuse(c.ValueOffset, "raster resolution must be 75, 100, 150 or 300");
        // A change during a raster is skipped, not refused.
        if (!inRaster_) dpi_ = static_cast<int>(c.Value);  // locked while a raster runs
        return true;
      case 'r':
        if (c.Terminator == 'A') {
          if (c.Value > 1) return in_.Refuse(c.ValueOffset, "start raster mode must be 0 or 1");
          inRaster_ = true;  // the cursor never leaves the left edge, so both modes start there
          return true;
        }
        if (c.Terminator == 'B') {
          inRaster_ = false;
          return true;
        }
        break;
      case 'b':
        if (c.Terminator != 'W') break;
        return TransferRow(static_cast<size_t>(c.Value));
      case 'p':
        if (c.Terminator != 'Y') break;
        inRaster_ = false;  // a cursor move ends raster graphics
        if (c.Sign == '+')
          y_ += c.Value;
        else if (c.Sign == '-')
          y_ -= c.Value;
        else
          y_ = c.Value;
        // Holding y_ within 0 to LetterHeight keeps a move from reaching a neighbouring sheet: -20
        // from y_ 10 gives 0.
        y_ = std::clamp<int64_t>(y_, 0, LetterHeight);
        return true;
      default:
        return in_.Refuse(c.GroupOffset, "unknown PCL command group");
    }
    return in_.Refuse(c.TerminatorOffset, "unknown PCL command");
  }

  // One raster row at the cursor: each dot a square of 300/dpi units.
  bool TransferRow(size_t count) {
    // Checked before any data is read. Refusing at Size() reports the end of input, not a byte.
    if (count > in_.Remaining())
      return in_.Refuse(in_.Size(), "raster row of " + std::to_string(count) + " bytes, " +
                                        std::to_string(in_.Remaining()) + " left");
    inRaster_ = true;  // data outside a raster starts one implicitly
    // Divides evenly for each accepted resolution: 4, 3, 2 or 1 units per dot.
    int scale = PclUnitsPerInch / dpi_;
    const uint8_t* data = in_.Here();
    int64_t top = static_cast<int64_t>(sheet_) * LetterHeight + y_;
    int64_t rows = std::min<int64_t>(scale, LetterHeight - y_);  // clipped at the page bottom
    // Rounded up to whole bytes: at 75 dpi, 2550 / 4 = 637 dots need 80 bytes. Ink drops the few
    // dots past the right edge.
    size_t visibleBytes = std::min<size_t>(count, (LetterWidth / scale + 7) / 8);
    for (size_t k = 0; k < visibleBytes; ++k) {
      if (data[k] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (!(data[k] & (0x80 >> bit))) continue;
        // At 75 dpi, byte 1 bit 2 is dot 10, so it inks columns 40 to 43.
        int64_t left = (static_cast<int64_t>(k) * 8 + bit) * scale;
        for (int64_t dy = 0; dy < rows; ++dy)
          for (int dx = 0; dx < scale; ++dx) paper_.Ink(left + dx, top + dy);
      }
    }
    // Skips the full count, including bytes beyond the paper's edge, or the rest would be parsed
    // as commands.
    in_.Skip(count);
    // At the page bottom the cursor stays put: later rows are consumed but draw nothing until a
    // move or an eject.
    y_ = std::min<int64_t>(y_ + scale, LetterHeight);
    return true;
  }

  // The resolution carries over to the next page; only position and raster state start afresh.
  void EjectPage() {
    ++sheet_;
    y_ = 0;
    inRaster_ = false;
    pageStarted_ = false;
  }

  StreamReader& in_;
  Paper paper_;
  int dpi_ = DefaultResolution;
  bool inRaster_ = false;
  int64_t y_ = 0;  // PCL units from the top of the current page
  int sheet_ = 0;
  bool pageStarted_ = false;  // anything since the last eject
};

}  // namespace

bool InterpretPcl(StreamReader& in, PreviewResult& result) { return PclPrinter(in).Run(result); }

}  // namespace virn::preview
