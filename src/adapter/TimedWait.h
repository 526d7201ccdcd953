// Waits on the BIOS tick count; ends early, without taking it, on a key.
#pragma once
#include <cstdint>

#include "shell/Program.h"

namespace virn {

// The length of a wait in ticks: seconds x ticks per second, half to even.
int32_t WaitTicks(double seconds);
void WaitSeconds(Program& p, double seconds);

}  // namespace virn
