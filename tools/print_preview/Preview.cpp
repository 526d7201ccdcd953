/*
 * Picks the interpreter for a printer stream from its first one or two bytes and turns a refusal
 * into a one-line message. The bytes are only peeked at, so the chosen interpreter starts at
 * offset 0 and parses the opening command itself. Both interpreters share the reader, which writes
 * any failure into the caller's Refusal.
 */
#include "Preview.h"

#include <cstdio>

#include "StreamReader.h"
#include "print/PrinterCodes.h"

namespace virn::preview {

bool InterpretPrinterStream(const uint8_t* data, size_t size, PreviewResult& result,
                            Refusal& refusal) {
  StreamReader in(data, size, refusal);
  if (size == 0) return in.Refuse(0, "empty stream");
  // PCL streams open with a parameterised escape (ESC *) or a page eject;
  // ESC/P ones with one of its commands or the blanks that set a line in.
  uint8_t first = data[0];
  if (first == PrinterFormFeed) return InterpretPcl(in, result);
  if (first == PrinterBlank || first == PrinterCarriageReturn || first == PrinterLineFeed)
    return InterpretEscP(in, result);
  if (first != PrinterEscape) return in.Refuse(0, "neither a PCL nor an ESC/P stream");
  // Guards the read of data[1]; offset 1 equals the size here, so the refusal counts as end of
  // input.
  if (size < 2) return in.Refuse(1, "stream ends inside an escape sequence");
  switch (data[1]) {
    case PclParameterised:
      return InterpretPcl(in, result);
    case EscPInitialise:
    case EscPLineSpacing72:
    case EscPLineSpacing216:
    case EscPDoubleDensityImage:
      return InterpretEscP(in, result);
    default:
      return in.Refuse(1, "neither a PCL nor an ESC/P stream");
  }
}

std::string FormatRefusal(const std::string& file, const Refusal& refusal) {
  std::string what = "unexpected end of input";
  // Byte 0 is a real offending byte; only a negative value means the input ended.
  if (refusal.Byte >= 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(refusal.Byte & 0xFF));
    what = std::string("unexpected byte ") + hex;
  }
  return "virn-print-preview: " + file + ": offset " + std::to_string(refusal.Offset) + ": " +
         what + " (" + refusal.Reason + ")";
}

}  // namespace virn::preview
