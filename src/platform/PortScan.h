// The machine's parallel ports as Linux shows them: the parport entries
// under /proc/sys/dev/parport and the ppdev nodes /dev/parportN, with what a
// user must do before a port can be opened. Used by --scan.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace virn {

struct ParallelPortInfo {
  int Number = 0;                       // N of parportN
  std::string Device;                   // <dev root>/parportN
  std::optional<unsigned> BaseAddress;  // first value of base-addr; unset without a /proc entry
  bool DeviceExists = false;            // the ppdev node is there
  bool MayOpen = false;                 // this user may read and write the node
};

// Whether the calling user may open `path` for reading and writing.
using OpenCheck = std::function<bool(const std::string& path)>;
// The check of a real run: access(path, R_OK | W_OK).
bool MayOpenReadWrite(const std::string& path);

// Every port that has a parportN directory under <procRoot>/sys/dev/parport
// or a node <devRoot>/parportN, in the order of N. Roots are "/proc" and
// "/dev" on a real run; a test points them at a tree of its own.
std::vector<ParallelPortInfo> ScanParallelPorts(const std::string& procRoot,
                                                const std::string& devRoot,
                                                const OpenCheck& mayOpen = MayOpenReadWrite);

// The report of --scan: one line per port (device, base address in hex,
// whether it may be opened) and the steps that make the ports usable.
std::string FormatPortScan(const std::vector<ParallelPortInfo>& ports);

}  // namespace virn
