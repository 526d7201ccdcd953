// virn-print-preview FILE [-o OUT.png]: shows what a printer would make of a
// dump captured from LPT1..LPT3.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Preview.h"

namespace {

constexpr const char* Usage = "usage: virn-print-preview FILE [-o OUT.png]";

// Returns the code it is given so that callers can report and exit in one statement: 2 for a wrong
// command line, 1 for a failure while reading, interpreting or writing.
int Fail(const std::string& line, int code) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace virn::preview;
  std::string input, output;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (arg == "--help" || arg == "-h") {
      std::printf(
          "%s\n"
          "Interprets a printer stream of the virn screen dumps (HP PCL raster or\n"
          "Epson ESC/P bit image) and writes the printed paper as a PNG\n"
          "(default OUT: FILE.png). PCL pages are drawn at 300 dpi, ESC/P paper\n"
          "at 120 x 72 dpi.\n",
          Usage);
      return 0;
    }
    // Takes the next argument whatever it looks like, even one starting with a dash; when -o is
    // repeated, the last one wins.
    if (arg == "-o") {
      if (k + 1 >= argc) return Fail(Usage, 2);
      output = argv[++k];
    } else if (input.empty() && !arg.empty() && arg[0] != '-') {
      input = arg;
    } else {
      return Fail(Usage, 2);
    }
  }
  if (input.empty()) return Fail(Usage, 2);
  // The suffix is appended, not substituted: dump.prn gives dump.prn.png.
  if (output.empty()) output = input + ".png";

  std::ifstream in(input, std::ios::binary);
  if (!in) return Fail("virn-print-preview: " + input + ": " + std::strerror(errno), 1);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail("virn-print-preview: " + input + ": read error", 1);

  PreviewResult result;
  Refusal refusal;
  // The whole stream is interpreted before the output is opened, so a refused dump leaves an
  // existing PNG untouched.
  if (!InterpretPrinterStream(bytes.data(), bytes.size(), result, refusal))
    return Fail(FormatRefusal(input, refusal), 1);
  std::string error;
  if (!WritePaperPng(result.Sheet, output, error))
    return Fail("virn-print-preview: " + output + ": " + error, 1);
  // The resolution is printed for PCL only; the ESC/P interpreter leaves Dpi at 0.
  std::string language = result.Language == PrinterLanguage::Pcl
                             ? "PCL raster at " + std::to_string(result.Dpi) + " dpi"
                             : std::string("ESC/P bit image");
  std::printf("%s: %s, %d %s -> %s\n", input.c_str(), language.c_str(), result.Sheet.Sheets(),
              result.Sheet.Sheets() == 1 ? "page" : "pages", output.c_str());
  return 0;
}
