// The command line: options (all starting with "--") and the parameters
// left after them, of which the program looks at the first.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/KeyScript.h"
#include "sim/SimAdapter.h"

namespace virn {

struct Options {
  bool Help = false, Version = false;
  bool Scan = false;      // --scan: list the machine's parallel ports and exit
  bool Headless = false;  // --video=none
  std::vector<ScriptItem> Keys;
  enum class PortKind { Sim, Ppdev, Io } Port = PortKind::Sim;
  std::string PortDevice;  // ppdev device; empty: the parport at the port base
  std::string PortTrace;   // empty: no trace
  bool HaveSimSignal = false;
  SimSignal Signal;
  bool VirtualClock = false;
  LocalDateTime VirtualStart = DefaultVirtualStart();
  std::array<std::string, 3> PrinterPaths;  // empty: LPTn.PRN in the current directory
  std::string Screenshot;                   // empty: none
  std::vector<std::string> Parameters;
};

// Parses argv[1..]; false with one line naming the option on a bad option
// or value (a key script that does not parse, a key file that cannot be read).
bool ParseOptions(int argc, const char* const* argv, Options& out, std::string& error);

// The text of --help.
std::string HelpText();
// The text of --version.
std::string VersionText();

}  // namespace virn
