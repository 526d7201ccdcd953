/*
 * Builds the list of parallel ports from two directory listings and renders it as text. Both
 * listings feed one map keyed by port number, so a port seen in either or both becomes a single
 * entry. The node checks run after both passes, and FormatPortScan works purely from the resulting
 * entries, without touching the system.
 */
#include "platform/PortScan.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace virn {

namespace {

namespace fs = std::filesystem;

// N of a name "parportN" (digits only after the prefix), or -1.
int ParportNumber(const std::string& name) {
  static constexpr char Prefix[] = "parport";
  constexpr size_t PrefixLength = sizeof Prefix - 1;
  if (name.size() <= PrefixLength || name.compare(0, PrefixLength, Prefix) != 0) return -1;
  // At most four digits, so n stays at or below 9999 and cannot overflow.
  if (name.size() - PrefixLength > 4) return -1;
  int n = 0;
  for (size_t i = PrefixLength; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The first number of a base-addr file: the I/O base in decimal (the
// second one, when present, is the ECP extension's base).
std::optional<unsigned> ReadBaseAddress(const fs::path& file) {
  std::ifstream in(file);
  long value = -1;
  // Anything outside the 16-bit I/O range counts as unknown, as does a missing or unreadable file.
  // A file holding "888 1912" yields 888, which Hex shows as 0x378.
  if (!(in >> value) || value < 0 || value > 0xFFFF) return std::nullopt;
  return static_cast<unsigned>(value);
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%03X", value);
  return text;
}

}  // namespace

bool MayOpenReadWrite(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

std::vector<ParallelPortInfo> ScanParallelPorts(const std::string& procRoot,
                                                const std::string& devRoot,
                                                const OpenCheck& mayOpen) {
  std::map<int, ParallelPortInfo> found;
  // Finds or creates the entry for n. It leaves BaseAddress alone, so the second pass keeps what
  // the first one read.
  auto entry = [&](int n) -> ParallelPortInfo& {
    ParallelPortInfo& info = found[n];
    info.Number = n;
    info.Device = (fs::path(devRoot) / ("parport" + std::to_string(n))).string();
    return info;
  };

  // With an error_code the iterators report failure instead of throwing: a directory that is
  // missing just adds no ports.
  std::error_code ec;
  const fs::path procDir = fs::path(procRoot) / "sys" / "dev" / "parport";
  for (fs::directory_iterator it(procDir, ec), end; !ec && it != end; it.increment(ec)) {
    const int n = ParportNumber(it->path().filename().string());
    if (n >= 0) entry(n).BaseAddress = ReadBaseAddress(it->path() / "base-addr");
  }
  ec.clear();
  for (fs::directory_iterator it(devRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const int n = ParportNumber(it->path().filename().string());
    // Called for its side effect: a node without a /proc entry still gets listed, with its base
    // unset.
    if (n >= 0) entry(n);
  }

  std::vector<ParallelPortInfo> ports;
  for (auto& [n, info] : found) {
    std::error_code statError;
    info.DeviceExists = fs::exists(info.Device, statError);
    // The check is called only for nodes that exist.
    info.MayOpen = info.DeviceExists && mayOpen(info.Device);
    ports.push_back(info);
  }
  return ports;
}

std::string FormatPortScan(const std::vector<ParallelPortInfo>& ports) {
  const char* const GroupHint =
      "  To open a port without root, add yourself to group lp:\n"
      "    sudo adduser $USER lp     (then log out and in again)\n";
  const char* const ModuleHint =
      "  The ppdev nodes /dev/parportN are missing; load the driver:\n"
      "    sudo modprobe ppdev\n";
  if (ports.empty()) {
    return std::string("No parallel ports found.\n") +
           "  If the machine has one, load the drivers: sudo modprobe parport_pc ppdev\n"
           "  (a port on an add-in card may need the parport_pc io= parameter).\n";
  }
  std::string text = "Parallel ports:\n";
  bool anyMissing = false, anyDenied = false;
  for (const ParallelPortInfo& port : ports) {
    std::string line = "  " + port.Device;
    // Pads to column 20 but keeps at least two spaces after a long name: "  /dev/parport0" is 15
    // characters, so 20 wins over 17.
    line.resize(std::max<size_t>(line.size() + 2, 20), ' ');
    line += "base " + (port.BaseAddress ? Hex(*port.BaseAddress) : std::string("unknown"));
    line.resize(std::max<size_t>(line.size() + 2, 36), ' ');
    // Tested first because MayOpen is also false for a missing node, which needs the driver hint
    // rather than the group one.
    if (!port.DeviceExists) {
      line += "no device node";
      anyMissing = true;
    } else if (port.MayOpen) {
      line += "may be opened";
    } else {
      line += "no access";
      anyDenied = true;
    }
    text += line + "\n";
  }
  // Each hint appears once, however many ports need it.
  if (anyDenied) text += GroupHint;
  if (anyMissing) text += ModuleHint;
  return text;
}

}  // namespace virn
