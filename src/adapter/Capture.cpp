// The capture commands built on the port primitives: update / one shot,
// retrieve and data logging, each filling the active channel's record.
#include "adapter/Capture.h"

#include <algorithm>

#include "adapter/Protocol.h"
#include "display/Graticule.h"
#include "display/Layout.h"
#include "display/Panel.h"
#include "display/Trace.h"
#include "input/Keys.h"
#include "shell/Real48.h"

namespace virn {

namespace {

constexpr int SpinnerColumn = 1;

void ClearSampleBlock(ChannelRecord& ch) { std::fill_n(ch.SampleBuffer.get(), SampleBlockSize, 0); }

// Arms the adapter; in STOP mode the host always triggers, in START mode
// only when the operator chose the host trigger.
void StartCapture(Program& p) {
  AdapterArm(p);
  if (p.Active().StopMode != 0 || p.HostTrigger != 0) AdapterHostTrigger(p);
}

// The last index an update pass reads: the window and one sample beyond it,
// never past the end of the block.
int16_t WindowReadLastIndex(const Program& p) {
  return static_cast<int16_t>(std::min<int>(p.WindowWidth + 1, SampleBlockSize - 1));
}

}  // namespace

void UpdateCapture(Program& p, bool oneShot) {
  ChannelRecord& ch = p.Active();
  if (ch.StopMode != 0 && ch.LastSampleIndex != LongestLastSampleIndex) {
    AlertBeep(p);
    ShowMessage(p, "Stop mode will only work with a 32KB buffer size. Select 'B' to change.");
    ReadKeyCode(p);
    ShowMessage(p, "");
    return;
  }

  ClearSampleBlock(ch);
  p.WindowStart = ch.StopMode != 0 ? static_cast<int16_t>(ch.LastSampleIndex - p.WindowWidth) : 0;
  DrawScrollBar(p);
  DrawTimingValues(p);
  ShowStatus(p, "Press ESC to finish updating.");
  StartCapture(p);
  int phase = 1;

  for (;;) {
    bool escape = false;
    do {
      escape = EscapeRequested(p);
    } while (!escape && !AdapterReady(p));
    if (escape) break;

    if (ch.StopMode != 0)
      AdapterReadSamples(p, ch.LastSampleIndex);
    else
      AdapterReadSamples(p, WindowReadLastIndex(p));
    if (oneShot) break;

    // The adapter captures the next record while this one is drawn.
    StartCapture(p);
    DrawTrace(p, 1);
    CopyTraceWindow(p, 1, 0);
    phase ^= 1;
    p.M.Screen.SetColor(p.TextColour);
    GotoCell(p, MessageRow, SpinnerColumn);
    DrawText(p, phase == 1 ? "/" : "\\");
  }

  if (ch.StopMode == 0) {
    AdapterResetPulse(p);
    RetrieveData(p);
  } else {
    ShowMessage(p, "");
    DrawTrace(p, 0);
  }
  AdapterResetPulse(p);
  AdapterIdle(p);
}

void RetrieveData(Program& p) {
  ShowMessage(p, "Retrieving data...");
  AdapterReadSamples(p, p.Active().LastSampleIndex);
  ShowMessage(p, "");
  DrawTrace(p, 0);
}

void LogData(Program& p) {
  if (p.HostClockSeconds == 0) {
    ShowMessage(p, "Must select a clock rate first. Select option 'C'. Press any key...");
    ReadKeyCode(p);
    ShowMessage(p, "");
    return;
  }

  ChannelRecord& ch = p.Active();
  ClearSampleBlock(ch);
  DrawTrace(p, 0);
  ch.SamplePeriodMs = RoundToReal48(p.HostClockSeconds * 1000.0);
  DrawTimingValues(p);
  int16_t count = 0;
  AdapterArm(p);
  if (p.HostTrigger != 0) AdapterHostTrigger(p);

  for (;;) {
    ++count;
    ShowStatus(p, "Number of samples logged :" + IntToText(count));
    AdapterClockTick(p);
    if (EscapeRequested(p)) break;
    if (count >= ch.LastSampleIndex) break;
  }

  ShowMessage(p, "Retrieving sampled data...");
  AdapterReadSamples(p, static_cast<int16_t>(count - 1));
  DrawTrace(p, 0);
  ShowMessage(p, "");
}

}  // namespace virn
