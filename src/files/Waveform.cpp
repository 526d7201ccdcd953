#include "files/Waveform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "display/Graticule.h"
#include "display/Layout.h"
#include "display/Trace.h"
#include "input/Keys.h"
#include "shell/Errors.h"
#include "shell/Real48.h"
#include "shell/Settings.h"

namespace virn {

namespace {

constexpr const char* DescriptionExtension = ".DSC";
constexpr const char* SampleExtension = ".WAV";
constexpr int BaseNameLength = 8;
constexpr int DescriptionLength = 60;
// The shortest record the adapter delivers and the fastest timebase (1 µs).
constexpr int16_t ShortestLastSampleIndex = BufferSizeTable[1];
constexpr double FastestSamplePeriodMs = 0.001;

// Bytes of the sample block a record of `lastSampleIndex` covers, never more
// than the block holds.
size_t RecordBytes(int lastSampleIndex) {
  return static_cast<size_t>(std::clamp(lastSampleIndex + 1, 0, SampleBlockSize));
}

// Holds the replacement of rewritten files until both files of a pair were
// written; a pair left unfinished (a failure, or the program ending while an
// error waits for its key) keeps the old files.
class PairCommit {
 public:
  explicit PairCommit(DosFiles& files) : files_(files) { files_.HoldCommits(); }
  ~PairCommit() {
    if (!released_) files_.ReleaseCommits(false);
  }
  PairCommit(const PairCommit&) = delete;
  PairCommit& operator=(const PairCommit&) = delete;
  void Release(bool commit) {
    released_ = true;
    files_.ReleaseCommits(commit);
  }

 private:
  DosFiles& files_;
  bool released_ = false;
};

}  // namespace

void SaveWaveform(Program& p) {
  ChannelRecord& record = p.Active();
  Surface& screen = p.M.Screen;

  std::string name;
  ShowMessage(p, "Enter filename to save to (8 chars only, no extension) : ");
  EditLine(p, BaseNameLength, name);
  ShowMessage(p, "");
  if (name.empty()) return;

  // The field is drawn as blanks after the label; the editor starts on its
  // first blank.
  std::string description;
  const std::string field = Blanks(DescriptionLength);
  ShowMessage(p, "Description : " + field);
  screen.MoveRel(-screen.TextWidth(field), 0);
  EditLine(p, DescriptionLength, description);
  ShowMessage(p, "");
  if (description.empty()) return;

  ShowMessage(p, "Saving Waveform...");
  DosFiles& files = p.M.Files;
  PairCommit pair(files);

  p.IoFailed = 0;
  {
    TextFile text(files);
    text.Rewrite(name + DescriptionExtension);
    CheckIoResult(p);
    text.WriteLine(description);
    CheckIoResult(p);
    const std::string lines[] = {IntToText(p.GraticuleOn), IntToText(record.FullScaleVolts),
                                 RealText(record.SamplePeriodMs),
                                 IntToText(record.LastSampleIndex), IntToText(record.StopMode)};
    for (const std::string& line : lines) {
      text.WriteLine(line);
      CheckIoResult(p);
    }
    text.Close();
    CheckIoResult(p);
  }

  if (!p.IoFailed) {
    p.IoFailed = 0;
    BlockFile samples(files);
    samples.Rewrite(name + SampleExtension);
    CheckIoResult(p);
    samples.BlockWrite(record.SampleBuffer.get(), RecordBytes(record.LastSampleIndex));
    CheckIoResult(p);
    samples.Close();
    CheckIoResult(p);
  }
  pair.Release(!p.IoFailed);
  CheckIoResult(p);  // putting the pair in place can fail too

  if (!p.IoFailed) {
    AlertBeep(p);
    ShowMessage(p, "File saved OK. Press any key...");
    ReadKeyCode(p);
  }
  ShowMessage(p, "");
}

void LoadWaveform(Program& p) {
  ChannelRecord& record = p.Active();

  std::string name;
  ShowMessage(p, "Enter filename to load : ");
  EditLine(p, BaseNameLength, name);
  if (name.empty()) return;  // the prompt stays until the command loop clears it

  p.IoFailed = 0;
  ShowMessage(p, "Loading Waveform...");
  // The window is rebuilt with the graticule setting the file brings.
  FreeBackgroundCache(p);

  DosFiles& files = p.M.Files;
  std::string description;
  {
    TextFile text(files);
    text.Reset(name + DescriptionExtension);
    CheckIoResult(p);
    if (p.IoFailed) return;

    description = text.ReadString();
    text.ReadLn();
    CheckIoResult(p);
    int16_t* const integerFields[] = {&p.GraticuleOn, &record.FullScaleVolts};
    for (int16_t* field : integerFields) {
      *field = text.ReadInteger();
      text.ReadLn();
      CheckIoResult(p);
    }
    double period = text.ReadReal();
    // The file's real type has no infinities or NaNs: such a text is as
    // malformed as any other non-number.
    if (!std::isfinite(period)) {
      period = 0;
      files.SetResult(DosError::InvalidNumeric);
    }
    record.SamplePeriodMs = RoundToReal48(period);
    text.ReadLn();
    CheckIoResult(p);
    int16_t* const tailFields[] = {&record.LastSampleIndex, &record.StopMode};
    for (int16_t* field : tailFields) {
      *field = text.ReadInteger();
      text.ReadLn();
      CheckIoResult(p);
    }
    text.Close();
    CheckIoResult(p);
  }

  // A record is never shorter than the adapter's smallest, never longer than
  // the sample block, and never faster than 1 µs per sample.
  record.LastSampleIndex =
      std::clamp(record.LastSampleIndex, ShortestLastSampleIndex, LongestLastSampleIndex);
  const double fastest = RoundToReal48(FastestSamplePeriodMs);
  if (record.SamplePeriodMs < fastest) record.SamplePeriodMs = fastest;
  if (p.IoFailed) return;

  p.IoFailed = 0;
  {
    BlockFile samples(files);
    samples.Reset(name + SampleExtension);
    CheckIoResult(p);
    if (p.IoFailed) return;
    // Samples past the end of a short file read as 0.
    std::memset(record.SampleBuffer.get(), 0, SampleBlockSize);
    samples.BlockRead(record.SampleBuffer.get(), RecordBytes(record.LastSampleIndex));
    CheckIoResult(p);
    samples.Close();
    CheckIoResult(p);
  }

  if (!p.IoFailed) {
    AlertBeep(p);
    ShowMessage(p, "Description : " + description);
    ReadKeyCode(p);
    ShowMessage(p, "");
  }
  ShowMessage(p, "");
  DrawTrace(p, 0);
}

}  // namespace virn
