// libFuzzer target: arbitrary bytes as a printer stream for the preview
// interpreter (no PNG is written). A stream is either refused at an offset
// inside the input, naming the byte found there, or laid out on at most
// MaxSheets sheets with no ink outside them.
#include <cstdint>
#include <cstdlib>

#include "Preview.h"

using namespace virn::preview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PreviewResult result;
  Refusal refusal;
  if (!InterpretPrinterStream(data, size, result, refusal)) {
    if (refusal.Offset > size) std::abort();
    if (refusal.Byte != (refusal.Offset < size ? data[refusal.Offset] : -1)) std::abort();
    if (refusal.Reason.empty() || FormatRefusal("FUZZ", refusal).empty()) std::abort();
    return 0;
  }
  const Paper& paper = result.Sheet;
  if (paper.Sheets() < 1 || paper.Sheets() > MaxSheets) std::abort();
  if (paper.InkedRows() > paper.Height()) std::abort();
  return 0;
}
