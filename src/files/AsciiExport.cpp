#include "files/AsciiExport.h"

#include <algorithm>
#include <array>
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

  // The decimal text of every byte value, made once: each line is then one
  // buffered write of a short string.
  std::array<std::string, 256> decimal;
  for (int value = 0; value < 256; ++value) decimal[value] = std::to_string(value);

  TextFile file(p.M.Files);
  file.Rewrite(name + ExportExtension);
  CheckIoResult(p);

  const uint8_t* samples = record.SampleBuffer.get();
  const int last = std::min<int>(record.LastSampleIndex, SampleBlockSize - 1);
  int linesSinceCheck = 0;
  for (int k = 0; k <= last; ++k) {
    file.WriteLine(decimal[samples[k]]);
    CheckIoResult(p);
    if (p.IoFailed) break;
    if (++linesSinceCheck == LinesPerKeyCheck) {
      linesSinceCheck = 0;
      // ESC ends the export as a failure; any other waiting key is dropped.
      if (EscapeRequested(p)) {
        p.IoFailed = 1;
        break;
      }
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
