#include "files/AsciiExport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "display/Layout.h"
#include "input/Keys.h"
#include "shell/Errors.h"

namespace virn {

namespace {

constexpr const char* ExportExtension = ".ASC";
constexpr int BaseNameLength = 8;
// Lines written between two looks at the keyboard.
constexpr int LinesPerKeyCheck = 150;

// The line of every byte value: its decimal text without leading zeros,
// then CR LF.
struct DecimalLines {
  DecimalLines() {
    for (int value = 0; value < 256; ++value) {
      char* out = Text[value];
      if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
      if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
      *out++ = static_cast<char>('0' + value % 10);
      *out++ = '\r';
      *out++ = '\n';
      Length[value] = static_cast<uint8_t>(out - Text[value]);
    }
  }
  char Text[256][5];
  uint8_t Length[256];
};

}  // namespace

void ExportAscii(Program& p) {
  const ChannelRecord& record = p.Active();

  std::string name;
  ShowMessage(p, "Enter filename to save ASCII data to (no .EXT) : ");
  EditLine(p, BaseNameLength, name);
  ShowMessage(p, "");
  if (name.empty()) return;

  ShowMessage(p, "Saving Waveform in ASCII format...");
  p.IoFailed = 0;

  TextFile file(p.M.Files);
  file.Rewrite(name + ExportExtension);
  CheckIoResult(p);

  // The lines between two key checks go out as one write: the text of those
  // lines, the last line end left to WriteLine.
  const DecimalLines decimal;
  const uint8_t* samples = record.SampleBuffer.get();
  const int lines = std::min<int>(record.LastSampleIndex, SampleBlockSize - 1) + 1;
  std::string block;
  for (int first = 0; first < lines; first += LinesPerKeyCheck) {
    const int end = std::min(first + LinesPerKeyCheck, lines);
    char text[LinesPerKeyCheck * sizeof decimal.Text[0]];
    size_t length = 0;
    for (int k = first; k < end; ++k) {
      std::memcpy(text + length, decimal.Text[samples[k]], sizeof decimal.Text[0]);
      length += decimal.Length[samples[k]];
    }
    block.assign(text, length - 2);
    file.WriteLine(block);
    CheckIoResult(p);
    if (p.IoFailed) break;
    // ESC ends the export as a failure; any other waiting key is dropped.
    if (end - first == LinesPerKeyCheck && EscapeRequested(p)) {
      p.IoFailed = 1;
      break;
    }
  }
  file.Close();
  CheckIoResult(p);

  AlertBeep(p);
  if (p.IoFailed)
    ShowMessage(p, "ERROR while saving ASCII file. Press any key...");
  else
    ShowMessage(p, name + ExportExtension + " saved OK. " + "Press any key...");
  ReadKeyCode(p);
  ShowMessage(p, "");
}

}  // namespace virn
