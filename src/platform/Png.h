// PNG screenshots of a page.
#pragma once
#include <string>

#include "platform/Surface.h"

namespace virn {

// Writes a page as a 640 x 350 RGB PNG in the EGA palette; false on failure.
bool WritePagePng(const Surface& surface, int page, const std::string& path, std::string& error);

}  // namespace virn
