// Tuning of the SDL front end beyond MakeSdlFrontEnd(), for the benchmarks.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/FrontEnd.h"

namespace virn {

struct SdlFrontEndSettings {
  // Shortest time between two presents (one display frame).
  int FrameMilliseconds = 16;
  // When set, counts the presents that reached the window.
  uint64_t* PresentCount = nullptr;
};

std::unique_ptr<FrontEnd> MakeSdlFrontEnd(const SdlFrontEndSettings& settings);

}  // namespace virn
