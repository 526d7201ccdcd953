#include "shell/Startup.h"

#include <cstdio>
#include <new>

#include "platform/Keyboard.h"
#include "shell/CommandLoop.h"
#include "shell/Errors.h"
#include "shell/Settings.h"

namespace virn {

namespace {
constexpr int GraphicsFailedExitCode = 1;
constexpr int MemoryOverflowCode = 203;

// Opens the display and clears both pages; false when there is no display.
bool StartGraphics(Program& p, FrontEnd& frontEnd) {
  std::string reason;
  if (!frontEnd.Open(reason)) {
    p.M.Console.ClearScreen();
    p.M.Console.WriteLine("Cannot initialise EGA/EGA Emulation graphics.");
    std::fprintf(stderr, "virn: %s; --video=none runs without a window\n", reason.c_str());
    return false;
  }
  Surface& screen = p.M.Screen;
  screen.SetActivePage(1);
  screen.ClearDevice();
  screen.SetActivePage(0);
  screen.ClearDevice();
  p.CellWidth = static_cast<int16_t>(screen.TextWidth(" "));
  p.CellHeight = static_cast<int16_t>(screen.TextHeight(" "));
  return true;
}

// The exit handler's report of a fatal run-time error on the message line.
void ReportFatalError(Program& p, int code) {
  try {
    ReportError(p, code);
  } catch (const QuitRequest&) {
    // The operator closed the window during the report: nothing more to show.
  }
}
}  // namespace

void SelectColours(Program& p) {
  if (p.FirstParameter == "M" || p.FirstParameter == "m") {
    p.TextColour = p.HighlightColour = p.Trace2Colour = p.HeadingColour = p.LabelColour =
        p.GraticuleColour = p.FrameColour = 7;
    return;
  }
  p.TextColour = 7;
  p.HighlightColour = 15;
  p.Trace2Colour = 14;
  p.HeadingColour = 12;
  p.LabelColour = 10;
  p.GraticuleColour = 2;
  p.FrameColour = 3;
}

int RunMainSequence(Program& p, FrontEnd& frontEnd) {
  // Without a display the exit handler has no message line to report on:
  // the console line and the exit code are all there is.
  if (!StartGraphics(p, frontEnd)) return GraphicsFailedExitCode;
  SelectColours(p);

  int fatalCode = 0;
  try {
    try {
      InitialiseState(p);
      CommandLoop(p);
    } catch (const QuitRequest&) {
      // The window was closed (or the key script ran out) somewhere in the
      // program: from now on every key is ESC, and the program ends as after Q.
      p.M.Keys.EnterShutdown();
    }
    SaveSettingsAndRelease(p);
  } catch (const RunTimeError& error) {
    fatalCode = error.Code;
  } catch (const std::bad_alloc&) {
    fatalCode = MemoryOverflowCode;
  }

  if (fatalCode != 0) {
    ReportFatalError(p, fatalCode);
    frontEnd.Close();
    std::fprintf(stderr, "virn: run-time error %d: %s\n", fatalCode, ErrorText(fatalCode).c_str());
    return fatalCode;
  }
  frontEnd.Close();
  p.M.Console.ClearScreen();
  p.M.Console.WriteLine("VIRN terminated correctly.");
  return 0;
}

}  // namespace virn
