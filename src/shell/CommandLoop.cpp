/*
 * Runs the main loop: a pass draws what is due, clamps the sample window, waits for a key and runs
 * its command. The command returns the entry point of the next pass: FullRedraw draws the trace
 * and runs on into PanelRedraw, which draws menu and values and runs on into PassHead. Smaller
 * changes set panelDirty instead, and the scroll bar and timing values are then drawn once, after
 * the clamp. Commands may therefore leave WindowStart out of range, as long as they do not draw
 * from it themselves.
 */
#include "shell/CommandLoop.h"

#include <cstring>

#include "adapter/Capture.h"
#include "adapter/Protocol.h"
#include "display/Graticule.h"
#include "display/Layout.h"
#include "display/Panel.h"
#include "display/Trace.h"
#include "files/AsciiExport.h"
#include "files/FileList.h"
#include "files/Waveform.h"
#include "input/Keys.h"
#include "print/PrintCommand.h"
#include "shell/Ladders.h"

namespace virn {

namespace {

// Where a pass goes on after its command: each entry point runs on into the
// next one.
enum class Entry { FullRedraw, PanelRedraw, PassHead, Quit };

constexpr int16_t FullWindow = 500;
constexpr int16_t PageStep = 50;
constexpr int HostClockDigits = 2;

uint8_t UpperCase(uint8_t k) {
  return (k >= 'a' && k <= 'z') ? static_cast<uint8_t>(k - 'a' + 'A') : k;
}

// Fixed point with 8 fraction bits: starts at 1.5 and adds 500/256 per entry, which spreads 256
// values over columns 1 to 499. Entry 1 is 884 >> 8 = 3, entry 255 is 127884 >> 8 = 499; the sum
// outgrows 16 bits, hence the 32-bit value.
void FillXyColumnTable(Program& p) {
  uint32_t value = 384;
  for (int i = 0; i < 256; ++i) {
    p.XyColumnTable[i] = static_cast<int16_t>(value >> 8);
    value += 500;
  }
}

// Must follow every change of PortBase, since both addresses are stored and not derived on use.
void SetPortAddresses(Program& p) {
  p.StatusPort = static_cast<uint16_t>(p.PortBase + 1);
  p.ControlPort = static_cast<uint16_t>(p.PortBase + 2);
}

void ClampActiveWindow(Program& p) {
  ClampWindow(p.WindowStart, p.WindowWidth, p.Active().LastSampleIndex);
}

void ChooseBufferSize(Program& p, bool& panelDirty) {
  ShowMessage(p, "Select buffer size : (1)-4K  (2)-8K  (3)-16K  (4)-32K   ESC-Exit");
  const uint8_t k = ReadKeyCode(p);
  ShowMessage(p, "");
  if (k == KeyEscape) return;
  ChannelRecord& ch = p.Active();
  // A key outside 1 to 4 keeps the present size, but the samples are still cleared and the width
  // reset; only ESC leaves everything as it was. The clear covers the whole block, whatever size
  // was chosen.
  if (k >= '1' && k <= '4') ch.LastSampleIndex = BufferSizeTable[k - '0'];
  std::memset(ch.SampleBuffer.get(), 0, SampleBlockSize);
  p.WindowWidth = FullWindow;
  // The new width may reach past the block from the old start: the clamps
  // of the next pass are applied before the drawing.
  ClampActiveWindow(p);
  DrawTrace(p, 0);
  DrawPanelValues(p);
  panelDirty = true;
}

// The old port gets its saved values back while PortBase and ControlPort still point at it, so
// both writes must precede the step to the next base. The new port's values are then read, ready
// to be restored by the next change.
void ChangePort(Program& p) {
  p.M.Io.Out(p.PortBase, static_cast<uint8_t>(p.SavedDataPortValue));
  p.M.Io.Out(p.ControlPort, static_cast<uint8_t>(p.SavedControlPortValue));
  p.PortBase = NextPortBase(p.PortBase);
  SetPortAddresses(p);
  p.SavedDataPortValue = p.M.Io.In(p.PortBase);
  p.SavedControlPortValue = p.M.Io.In(static_cast<uint16_t>(p.PortBase + 2));
}

void EnterHostClock(Program& p) {
  ShowMessage(p, "Enter a value for the HOST clock (1-99 seconds) : ");
  std::string text;
  EditLine(p, HostClockDigits, text);
  p.HostClockSeconds = HostClockFromText(text);
  ShowMessage(p, "");
}

void WarnStopModeRetrieve(Program& p) {
  // The key read below only acknowledges the warning: the retrieve goes ahead even after ESC.
  if (p.Active().StopMode == 0) return;
  AlertBeep(p);
  ShowMessage(p, "WARNING-Data may not be valid when retrieving in STOP mode. Press any key...");
  ReadKeyCode(p);
  ShowMessage(p, "");
}

// Has no range check: from start 20 a step of -50 leaves -30, which stands until ClampActiveWindow
// runs in the next pass.
void MoveWindowStart(Program& p, int delta, bool& panelDirty) {
  p.WindowStart = static_cast<int16_t>(p.WindowStart + delta);
  panelDirty = true;
}

Entry RunExtendedKey(Program& p, uint8_t k, bool& panelDirty) {
  ChannelRecord& ch = p.Active();
  switch (k) {
    case KeyHome:
      p.WindowStart = 0;
      panelDirty = true;
      break;
    case KeyEnd:
      // Puts the window at the end of the data: last index 4095 and width 500 give start 3595. A
      // width above the last index gives a negative start, left to the clamp.
      p.WindowStart = static_cast<int16_t>(ch.LastSampleIndex - p.WindowWidth);
      panelDirty = true;
      break;
    case KeyLeft:
      // The arrow keys draw the changed value at once and leave panelDirty alone, since the window
      // has not moved.
      ch.SamplePeriodMs = PeriodStepLonger(ch.SamplePeriodMs);
      DrawTimingValues(p);
      break;
    case KeyRight:
      ch.SamplePeriodMs = PeriodStepShorter(ch.SamplePeriodMs);
      DrawTimingValues(p);
      break;
    case KeyUp:
      ch.FullScaleVolts = VoltsStepUp(ch.FullScaleVolts);
      DrawPanelValues(p);
      break;
    case KeyDown:
      ch.FullScaleVolts = VoltsStepDown(ch.FullScaleVolts);
      DrawPanelValues(p);
      break;
    default:
      break;
  }
  return Entry::PassHead;
}

Entry RunCharacterKey(Program& p, uint8_t k, bool& panelDirty) {
  // Refers to the channel active before the key. 'W' may change ActiveChannel, so code placed
  // after that step must call Active() again.
  ChannelRecord& ch = p.Active();
  switch (UpperCase(k)) {
    case 'Q':
      return Entry::Quit;
    case KeyEnter:
      return Entry::FullRedraw;
    case 'W':
      StepChannelAndDisplay(p.ActiveChannel, p.DisplayMode);
      DrawPanelValues(p);
      DrawTrace(p, 0);
      // The trace was just drawn, so the next pass enters below it; FullRedraw would draw it
      // twice.
      return Entry::PanelRedraw;
    case 'G':
      FreeBackgroundCache(p);
      p.GraticuleOn = p.GraticuleOn != 0 ? 0 : -1;
      return Entry::FullRedraw;
    case 'B':
      ChooseBufferSize(p, panelDirty);
      return Entry::PassHead;
    case '+': {
      const int16_t width = WidenWindow(p.WindowWidth, ch.LastSampleIndex);
      // At the limit the width comes back unchanged, and the scroll bar is not drawn again for
      // nothing.
      if (width != p.WindowWidth) p.WindowWidth = width, panelDirty = true;
      return Entry::PassHead;
    }
    case '-': {
      const int16_t width = NarrowWindow(p.WindowWidth);
      if (width != p.WindowWidth) p.WindowWidth = width, panelDirty = true;
      return Entry::PassHead;
    }
    case ',':
    case '<':
      MoveWindowStart(p, -PageStep, panelDirty);
      return Entry::PassHead;
    case '.':
    case '>':
      MoveWindowStart(p, PageStep, panelDirty);
      return Entry::PassHead;
    case '[':
      // Moves by a whole window, so the views adjoin: width 500 takes start 1200 to 700.
      MoveWindowStart(p, -p.WindowWidth, panelDirty);
      return Entry::PassHead;
    case ']':
      MoveWindowStart(p, p.WindowWidth, panelDirty);
      return Entry::PassHead;
    case 'A':
      ChangePort(p);
      DrawPanelValues(p);
      return Entry::PassHead;
    case 'C':
      EnterHostClock(p);
      DrawPanelValues(p);
      return Entry::PassHead;
    case 'T':
      p.HostTrigger = p.HostTrigger != 0 ? 0 : -1;
      DrawPanelValues(p);
      return Entry::PassHead;
    case 'M':
      ch.StopMode = ch.StopMode == 0 ? -1 : 0;
      DrawPanelValues(p);
      return Entry::PassHead;
    case 'U':
      UpdateCapture(p, false);
      return Entry::PassHead;
    case 'O':
      UpdateCapture(p, true);
      return Entry::PanelRedraw;
    case 'D':
      LogData(p);
      return Entry::PassHead;
    case 'R':
      WarnStopModeRetrieve(p);
      RetrieveData(p);
      return Entry::PanelRedraw;
    case 'L':
      LoadWaveform(p);
      return Entry::PanelRedraw;
    case 'S':
      SaveWaveform(p);
      return Entry::PassHead;
    case 'E':
      ExportAscii(p);
      return Entry::PassHead;
    case 'F':
      ListWaveformFiles(p);
      return Entry::PanelRedraw;
    case 'P':
      PrintScreen(p);
      return Entry::PassHead;
    default:
      return Entry::PassHead;
  }
}

}  // namespace

void CommandLoop(Program& p) {
  p.IoFailed = 0;
  p.WindowStart = 0;
  // ClearDevice wipes the whole active page, so the frames can only be drawn after it.
  p.M.Screen.ClearDevice();
  DrawFrames(p);
  SetPortAddresses(p);
  FillXyColumnTable(p);

  bool panelDirty = false;
  Entry entry = Entry::FullRedraw;
  for (;;) {
    if (entry == Entry::FullRedraw) DrawTrace(p, 0);
    if (entry == Entry::FullRedraw || entry == Entry::PanelRedraw) {
      DrawMenu(p);
      panelDirty = true;
      ShowMessage(p, "");
      DrawPanelValues(p);
    }
    AdapterIdle(p);
    // Runs on every pass, dirty or not, because a command may have changed the channel or its last
    // index. A full redraw draws the trace before this point, so a command that needs a valid
    // window for its own drawing clamps first, as ChooseBufferSize does.
    ClampActiveWindow(p);
    if (panelDirty) {
      DrawScrollBar(p);
      DrawTimingValues(p);
    }
    // Cleared before the command runs, so that a flag set by the command lasts until the next
    // pass.
    panelDirty = false;
    const uint8_t k = ReadKeyCode(p);
    entry = k >= 128 ? RunExtendedKey(p, k, panelDirty) : RunCharacterKey(p, k, panelDirty);
    if (entry == Entry::Quit) return;
  }
}

}  // namespace virn
