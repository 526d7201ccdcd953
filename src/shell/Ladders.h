// The pure step rules of the command loop: the volts and period ladders,
// the window width ladder, the window clamps, the channel and display step,
// the printer-port cycle and the host clock entry.
#pragma once
#include <cstdint>
#include <string>

namespace virn {

int16_t VoltsStepUp(int16_t volts);
int16_t VoltsStepDown(int16_t volts);
// Periods in milliseconds; results are 6-byte reals.
double PeriodStepLonger(double periodMs);
double PeriodStepShorter(double periodMs);

// One step wider / narrower for a record of lastIndex + 1 samples; the width
// is returned unchanged at the end of the ladder.
int16_t WidenWindow(int16_t width, int16_t lastIndex);
int16_t NarrowWindow(int16_t width);

// Keeps the window within the record before a key is read (signed 16-bit).
void ClampWindow(int16_t& start, int16_t& width, int16_t lastIndex);

// W: next channel, and after channel 2 the next display mode.
void StepChannelAndDisplay(int16_t& activeChannel, uint8_t& displayMode);

// A: the port after `base` in the cycle 0x378, 0x278, 0x3BC; any other
// address gives 0x378.
uint16_t NextPortBase(uint16_t base);

// C: the typed text as a decimal integer; 0 when it is not one.
int16_t HostClockFromText(const std::string& text);

}  // namespace virn
