// Real printer ports: Linux ppdev (/dev/parportN) and direct port I/O.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Port.h"

namespace virn {

// Opens and claims a parport device; with an empty device name the parport
// whose base address is `base` is taken. nullptr and a reason on failure.
std::unique_ptr<Port> OpenPpdevPort(const std::string& device, uint16_t base, std::string& error);
// Direct I/O on the three printer-port address blocks (needs root).
std::unique_ptr<Port> OpenIoPort(std::string& error);

}  // namespace virn
