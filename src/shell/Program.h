// The program-wide state of the instrument and the platform devices it
// reaches, held in one object that every operation receives by reference.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "display/BackgroundCache.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/DosFiles.h"
#include "platform/Keyboard.h"
#include "platform/Port.h"
#include "platform/Speaker.h"
#include "platform/Surface.h"

namespace virn {

constexpr int SampleBlockSize = 32767;
constexpr int16_t BufferSizeTable[5] = {0, 4095, 8191, 16383, 32766};  // indexed 1..4
constexpr int16_t LongestLastSampleIndex = 32766;
constexpr int MessageRow = 43;
constexpr uint16_t Lpt1Base = 0x378, Lpt2Base = 0x278, MdpaBase = 0x3BC;
constexpr uint8_t DisplayModeSingle = 0, DisplayModeDual = 1, DisplayModeXy = 2;

struct ChannelRecord {
  std::unique_ptr<uint8_t[]> SampleBuffer;  // SampleBlockSize bytes
  int16_t FullScaleVolts = 0;
  double SamplePeriodMs = 0;  // always a value RoundToReal48 gives
  int16_t LastSampleIndex = 0;
  int16_t StopMode = 0;
};

// A fatal run-time error (the run time's codes 200..209): the exit handler
// reports it on the message line and the program ends with the code.
struct RunTimeError {
  int Code;
};

// The platform devices, owned by whoever assembles the program.
struct Machine {
  Surface& Screen;
  Keyboard& Keys;
  TickClock& Clock;
  Speaker& Sound;
  DosFiles& Files;
  Port& Io;
  TextConsole& Console;
};

struct Program {
  explicit Program(Machine& machine) : M(machine) {}
  Machine& M;

  // Command-line parameter (the first one left after options).
  std::string FirstParameter;

  ChannelRecord Channels[3];  // indexed 1 and 2
  int16_t ActiveChannel = 0;
  uint8_t DisplayMode = 0;  // 0 Single, 1 Dual, 2 XY
  int16_t WindowStart = 0;
  int16_t WindowWidth = 0;
  int16_t GraticuleOn = 0;
  int16_t HostTrigger = 0;
  int16_t HostClockSeconds = 0;
  uint16_t PortBase = 0, StatusPort = 0, ControlPort = 0;
  uint16_t SavedDataPortValue = 0, SavedControlPortValue = 0;
  int16_t XyColumnTable[256] = {};
  int16_t CellWidth = 0, CellHeight = 0;
  uint8_t IoFailed = 0;
  BackgroundCache Cache;

  int16_t TextColour = 0, HighlightColour = 0, Trace2Colour = 0, HeadingColour = 0,
          LabelColour = 0, GraticuleColour = 0, FrameColour = 0;

  ChannelRecord& Active() { return Channels[ActiveChannel]; }
};

}  // namespace virn
