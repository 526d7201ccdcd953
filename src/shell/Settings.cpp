#include "shell/Settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "display/Graticule.h"
#include "platform/Keyboard.h"
#include "shell/Errors.h"
#include "shell/Real48.h"

namespace virn {

namespace {
constexpr uint16_t DefaultPortBase = Lpt1Base;
constexpr int16_t DefaultGraticuleOn = 1;
constexpr int16_t DefaultFullScaleVolts = 1;
constexpr double DefaultSamplePeriodMs = 0.001;
constexpr int16_t ShortestLastSampleIndex = BufferSizeTable[1];

bool IsPrinterPortBase(uint16_t base) {
  return base == Lpt1Base || base == Lpt2Base || base == MdpaBase;
}

// The I/O check at quit: when the operator closes the window while an error
// report waits, the report still counts as shown and the shutdown goes on.
void CheckIoResultAtQuit(Program& p) {
  try {
    CheckIoResult(p);
  } catch (const QuitRequest&) {
    p.M.Keys.EnterShutdown();
  }
}

void AllocateSampleBlocks(Program& p) {
  try {
    for (int c = 1; c <= 2; ++c) {
      p.Channels[c].SampleBuffer = std::make_unique<uint8_t[]>(SampleBlockSize);
      std::memset(p.Channels[c].SampleBuffer.get(), 0, SampleBlockSize);
    }
  } catch (const std::bad_alloc&) {
    throw RunTimeError{203};
  }
}

// Seven values, one per line, into channel 1 and the program settings.
void ReadSettingsFile(Program& p) {
  ChannelRecord& ch = p.Channels[1];
  TextFile file(p.M.Files);
  file.Reset(SettingsFile);
  CheckIoResult(p);
  if (p.IoFailed) return;
  auto readInteger = [&]() {
    int16_t value = file.ReadInteger();
    file.ReadLn();
    CheckIoResult(p);
    return value;
  };
  p.PortBase = static_cast<uint16_t>(readInteger());
  p.GraticuleOn = readInteger();
  p.HostTrigger = readInteger();
  ch.FullScaleVolts = readInteger();
  double period = file.ReadReal();
  file.ReadLn();
  CheckIoResult(p);
  ch.SamplePeriodMs = std::isfinite(period) ? RoundToReal48(period) : 0.0;
  ch.LastSampleIndex = readInteger();
  ch.StopMode = readInteger();
  file.Close();
  CheckIoResult(p);
}
}  // namespace

std::string RealText(double value) {
  // printf rounds the exact binary value, an exact half to even.
  char text[400];
  std::snprintf(text, sizeof text, "%5.3f", value);
  return text;
}

void InitialiseState(Program& p) {
  AllocateSampleBlocks(p);
  p.ActiveChannel = 1;
  p.DisplayMode = 0;
  p.PortBase = DefaultPortBase;
  p.WindowWidth = 500;
  p.Cache = BackgroundCache{};
  p.GraticuleOn = DefaultGraticuleOn;
  ChannelRecord& ch = p.Channels[1];
  ch.StopMode = 0;
  ch.SamplePeriodMs = RoundToReal48(DefaultSamplePeriodMs);
  ch.FullScaleVolts = DefaultFullScaleVolts;
  ch.LastSampleIndex = BufferSizeTable[4];
  p.HostTrigger = 0;
  p.HostClockSeconds = 0;

  // A quit while an error report waits: the rest of the start-up still runs,
  // so the shutdown finds the port registers saved and both channels set.
  bool quit = false;
  try {
    ReadSettingsFile(p);
  } catch (const QuitRequest&) {
    p.M.Keys.EnterShutdown();
    quit = true;
  }

  if (ch.LastSampleIndex < ShortestLastSampleIndex) ch.LastSampleIndex = ShortestLastSampleIndex;
  // A record longer than the block cannot be held: the longest one is taken.
  if (ch.LastSampleIndex > LongestLastSampleIndex) ch.LastSampleIndex = LongestLastSampleIndex;
  // Only the three printer-port addresses are ever touched.
  if (!IsPrinterPortBase(p.PortBase)) p.PortBase = DefaultPortBase;

  p.SavedDataPortValue = p.M.Io.In(p.PortBase);
  p.SavedControlPortValue = p.M.Io.In(static_cast<uint16_t>(p.PortBase + 2));
  // Set here as well as by the command loop, so that a quit before the loop
  // starts gives the registers back to the right port.
  p.StatusPort = static_cast<uint16_t>(p.PortBase + 1);
  p.ControlPort = static_cast<uint16_t>(p.PortBase + 2);

  ChannelRecord& ch2 = p.Channels[2];
  ch2.FullScaleVolts = ch.FullScaleVolts;
  ch2.SamplePeriodMs = ch.SamplePeriodMs;
  ch2.LastSampleIndex = ch.LastSampleIndex;
  ch2.StopMode = ch.StopMode;
  if (quit) throw QuitRequest{};
}

void SaveSettingsAndRelease(Program& p) {
  const ChannelRecord& ch = p.Active();
  p.IoFailed = 0;
  TextFile file(p.M.Files);
  file.Rewrite(SettingsFile);
  CheckIoResultAtQuit(p);
  if (p.IoFailed) return;
  const std::string lines[] = {std::to_string(p.PortBase),    std::to_string(p.GraticuleOn),
                               std::to_string(p.HostTrigger), std::to_string(ch.FullScaleVolts),
                               RealText(ch.SamplePeriodMs),   std::to_string(ch.LastSampleIndex),
                               std::to_string(ch.StopMode)};
  for (const std::string& line : lines) {
    file.WriteLine(line);
    CheckIoResultAtQuit(p);
  }
  file.Close();
  CheckIoResultAtQuit(p);

  p.M.Io.Out(p.PortBase, static_cast<uint8_t>(p.SavedDataPortValue));
  p.M.Io.Out(p.ControlPort, static_cast<uint8_t>(p.SavedControlPortValue));
  FreeBackgroundCache(p);
  p.Channels[1].SampleBuffer.reset();
  p.Channels[2].SampleBuffer.reset();
}

}  // namespace virn
