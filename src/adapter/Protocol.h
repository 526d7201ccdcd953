// The host side of the adapter link: fixed register sequences on the
// printer port.
#pragma once
#include <cstdint>

#include "shell/Program.h"

namespace virn {

void AdapterIdle(Program& p);
void AdapterResetPulse(Program& p);
void AdapterArm(Program& p);
void AdapterHostTrigger(Program& p);
void AdapterClockTick(Program& p);
bool AdapterReady(Program& p);
void AdapterReadSamples(Program& p, int16_t lastIndex);

// One sample from the two status reads of the read-out.
constexpr uint8_t DecodeSample(uint8_t first, uint8_t second) {
  return static_cast<uint8_t>(((second & 0xF0) | (first >> 4)) ^ 0x88);
}

}  // namespace virn
