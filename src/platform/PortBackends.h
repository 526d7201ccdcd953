// Real printer ports: Linux ppdev (/dev/parportN) and direct port I/O.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Port.h"

namespace virn {

// The three printer-port address blocks of the PC, in the order LPT1, LPT2,
// MDPA, each three registers long (data, status, control).
inline constexpr uint16_t PrinterBases[] = {0x378, 0x278, 0x3BC};
inline constexpr uint16_t RegistersPerPort = 3;

// A ppdev node and the printer-port base at which it answers.
struct PpdevRoute {
  uint16_t Base = 0;
  std::string Device;
  bool operator==(const PpdevRoute&) const = default;
};

// The parports under <procRoot>/sys/dev/parport whose base address is one of
// the printer bases, as nodes under devRoot, in the order of PrinterBases;
// where two share a base the lower parportN wins. Roots are "/proc" and
// "/dev" on a real run; a test points them at a tree of its own.
std::vector<PpdevRoute> FindPrinterParports(const std::string& procRoot, const std::string& devRoot);

// The base at which a named ppdev node answers: its parport's own base
// address when that is one of the printer bases, otherwise 0x378 (LPT1).
uint16_t NamedDeviceBase(const std::string& device, const std::string& procRoot);

// A port reached through ppdev. With a device named, that node is opened and
// claimed at once and answers at NamedDeviceBase; nullptr and a reason on
// failure. With none, every parport found by FindPrinterParports answers at
// its own base, each opened and claimed on the first access to its block
// (a failure then is one line on stderr and the block reads 0xFF); nullptr
// only when there is no parport at any printer base. Addresses outside the
// ports' blocks read 0xFF.
std::unique_ptr<Port> OpenPpdevPort(const std::string& device, std::string& error,
                                    const std::string& procRoot = "/proc",
                                    const std::string& devRoot = "/dev");
// Direct I/O on the three printer-port address blocks (needs root).
std::unique_ptr<Port> OpenIoPort(std::string& error);

}  // namespace virn
