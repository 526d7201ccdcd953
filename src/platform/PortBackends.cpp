// Real printer ports. ppdev reaches the parports through their kernel
// driver without root; direct I/O uses ioperm and the IN/OUT instructions.
#include "platform/PortBackends.h"

#include "platform/PortScan.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace virn {

namespace {

constexpr uint16_t DataRegister = 0, StatusRegister = 1, ControlRegister = 2;
constexpr uint8_t Floating = 0xFF;  // what a read of nothing gives
// PPRCONTROL reports and PPWCONTROL drives only the four pin bits.
constexpr uint8_t ControlPinBits = 0x0F;

std::string Reason(int error) { return std::strerror(error); }

// One claimed parport, addressed by register offset.
class PpdevDevice {
 public:
  PpdevDevice(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
  ~PpdevDevice() {
    if (claimed_) ioctl(fd_, PPRELEASE);
    close(fd_);
  }
  PpdevDevice(const PpdevDevice&) = delete;
  PpdevDevice& operator=(const PpdevDevice&) = delete;

  uint8_t In(uint16_t offset) {
    if (failed_) return Floating;
    unsigned char value = Floating;
    if (offset == DataRegister) {
      if (!Call(PPRDATA, &value, "PPRDATA")) return Floating;
      return value;
    }
    if (offset == StatusRegister) {
      if (!Call(PPRSTATUS, &value, "PPRSTATUS")) return Floating;
      return value;
    }
    if (!Call(PPRCONTROL, &value, "PPRCONTROL")) return Floating;
    return static_cast<uint8_t>((value & ControlPinBits) | (controlImage_ & ~ControlPinBits));
  }

  void Out(uint16_t offset, uint8_t value) {
    if (failed_) return;
    unsigned char byte = value;
    if (offset == DataRegister) {
      Call(PPWDATA, &byte, "PPWDATA");
    } else if (offset == ControlRegister) {
      // The driver keeps the direction and interrupt bits to itself; the
      // program reads back what it wrote, as from a standard port.
      controlImage_ = value;
      unsigned char pins = value & ControlPinBits;
      Call(PPWCONTROL, &pins, "PPWCONTROL");
    }
  }

  bool Claim(std::string& error) {
    if (ioctl(fd_, PPEXCL) != 0) {
      const int e = errno;
      error = device_ + ": cannot get exclusive use (PPEXCL): " + Reason(e);
      if (e == ENOTTY || e == EINVAL) error += " (not a parallel port device)";
      return false;
    }
    if (ioctl(fd_, PPCLAIM) != 0) {
      error = device_ + ": cannot claim the port (PPCLAIM): " + Reason(errno);
      return false;
    }
    claimed_ = true;
    int forward = 0;
    if (ioctl(fd_, PPDATADIR, &forward) != 0) {
      error = device_ + ": cannot set the data lines to output (PPDATADIR): " + Reason(errno);
      return false;
    }
    unsigned char control = 0;
    if (ioctl(fd_, PPRCONTROL, &control) == 0) controlImage_ = control & ControlPinBits;
    return true;
  }

 private:
  // One ioctl; the first failure is reported and the port goes dead.
  bool Call(unsigned long request, unsigned char* value, const char* name) {
    if (ioctl(fd_, request, value) == 0) return true;
    std::fprintf(stderr, "virn: %s: %s failed: %s; the port reads as empty from now on\n",
                 device_.c_str(), name, Reason(errno).c_str());
    failed_ = true;
    return false;
  }

  int fd_;
  std::string device_;
  uint8_t controlImage_ = 0;
  bool claimed_ = false;
  bool failed_ = false;
};

char Hex(int digit) { return "0123456789ABCDEF"[digit & 15]; }

std::string HexAddress(uint16_t base) {
  return std::string("0x") + Hex(base >> 12) + Hex(base >> 8) + Hex(base >> 4) + Hex(base);
}

// Opens and claims one parport node; nullptr and a reason on failure.
std::unique_ptr<PpdevDevice> OpenDevice(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) {
    const int e = errno;
    error = path + ": " + Reason(e);
    if (e == EACCES || e == EPERM) error += " (add the user to group lp, then log in again)";
    if (e == ENOENT || e == ENODEV || e == ENXIO) error += " (load the driver: modprobe ppdev)";
    return nullptr;
  }
  auto device = std::make_unique<PpdevDevice>(fd, path);
  if (!device->Claim(error)) return nullptr;
  return device;
}

// Every parport at its own base, as the printer ports of a PC answer each at
// its own address. A node is opened on the first access to its block, so a
// port the program never addresses is never claimed from other users.
class PpdevPorts : public Port {
 public:
  struct Slot {
    PpdevRoute Route;
    std::unique_ptr<PpdevDevice> Device;
    bool Tried = false;  // opened, or the attempt failed and was reported
  };
  explicit PpdevPorts(std::vector<Slot> slots) : slots_(std::move(slots)) {}

  uint8_t In(uint16_t address) override {
    Slot* slot = SlotAt(address);
    PpdevDevice* device = slot ? Opened(*slot) : nullptr;
    return device ? device->In(static_cast<uint16_t>(address - slot->Route.Base)) : Floating;
  }
  void Out(uint16_t address, uint8_t value) override {
    Slot* slot = SlotAt(address);
    if (PpdevDevice* device = slot ? Opened(*slot) : nullptr)
      device->Out(static_cast<uint16_t>(address - slot->Route.Base), value);
  }

 private:
  Slot* SlotAt(uint16_t address) {
    for (Slot& slot : slots_)
      if (address >= slot.Route.Base && address < slot.Route.Base + RegistersPerPort) return &slot;
    return nullptr;
  }

  // The slot's device, opened and claimed on the first call; one line on
  // stderr and nullptr from then on if that fails.
  PpdevDevice* Opened(Slot& slot) {
    if (!slot.Tried) {
      slot.Tried = true;
      std::string error;
      slot.Device = OpenDevice(slot.Route.Device, error);
      if (!slot.Device)
        std::fprintf(stderr, "virn: --port=ppdev: %s; the port at %s reads as empty\n", error.c_str(),
                     HexAddress(slot.Route.Base).c_str());
    }
    return slot.Device.get();
  }

  std::vector<Slot> slots_;
};

bool IsPrinterBase(unsigned base) {
  for (uint16_t printer : PrinterBases)
    if (base == printer) return true;
  return false;
}

// N of a node named "parportN", or -1.
int ParportNumber(const std::string& name) {
  static constexpr char Prefix[] = "parport";
  constexpr size_t PrefixLength = sizeof Prefix - 1;
  if (name.size() <= PrefixLength || name.size() > PrefixLength + 4 ||
      name.compare(0, PrefixLength, Prefix) != 0)
    return -1;
  int n = 0;
  for (size_t i = PrefixLength; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::vector<PpdevRoute> FindPrinterParports(const std::string& procRoot, const std::string& devRoot) {
  const std::vector<ParallelPortInfo> ports = ScanParallelPorts(procRoot, devRoot);
  std::vector<PpdevRoute> routes;
  for (uint16_t base : PrinterBases) {
    for (const ParallelPortInfo& port : ports) {  // in the order of N
      if (port.BaseAddress && *port.BaseAddress == base) {
        routes.push_back({base, port.Device});
        break;
      }
    }
  }
  return routes;
}

uint16_t NamedDeviceBase(const std::string& device, const std::string& procRoot) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path node = fs::canonical(device, ec);  // a symlink such as /dev/lp-scope names its target
  if (ec) node = device;
  const int n = ParportNumber(node.filename().string());
  if (n >= 0) {
    std::ifstream in(fs::path(procRoot) / "sys" / "dev" / "parport" / ("parport" + std::to_string(n)) /
                     "base-addr");
    long base = -1;
    if (in >> base && base >= 0 && IsPrinterBase(static_cast<unsigned>(base)))
      return static_cast<uint16_t>(base);
  }
  // A port at some other address (an add-in card, a USB adapter without a
  // base, an unknown node) stands in for LPT1, the program's default.
  return PrinterBases[0];
}

std::unique_ptr<Port> OpenPpdevPort(const std::string& device, std::string& error,
                                    const std::string& procRoot, const std::string& devRoot) {
  std::vector<PpdevPorts::Slot> slots;
  if (!device.empty()) {
    PpdevPorts::Slot slot;
    slot.Route = {NamedDeviceBase(device, procRoot), device};
    slot.Device = OpenDevice(device, error);
    if (!slot.Device) return nullptr;
    slot.Tried = true;
    slots.push_back(std::move(slot));
  } else {
    for (PpdevRoute& route : FindPrinterParports(procRoot, devRoot)) {
      PpdevPorts::Slot slot;
      slot.Route = std::move(route);
      slots.push_back(std::move(slot));
    }
    if (slots.empty()) {
      error = "no parallel port at " + HexAddress(PrinterBases[0]) + ", " + HexAddress(PrinterBases[1]) +
              " or " + HexAddress(PrinterBases[2]) + " in " + procRoot +
              "/sys/dev/parport (is the ppdev or parport_pc module loaded? try: modprobe ppdev)";
      return nullptr;
    }
  }
  return std::make_unique<PpdevPorts>(std::move(slots));
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

class IoPort : public Port {
 public:
  uint8_t In(uint16_t address) override { return Known(address) ? inb(address) : Floating; }
  void Out(uint16_t address, uint8_t value) override {
    if (Known(address)) outb(value, address);
  }

 private:
  static bool Known(uint16_t address) {
    for (uint16_t base : PrinterBases)
      if (address >= base && address < base + RegistersPerPort) return true;
    return false;
  }
};

// Back to the invoking user once the ports are granted: the rest of the
// program has no need of root.
bool DropSudoPrivileges(std::string& error) {
  const char* uid = std::getenv("SUDO_UID");
  const char* gid = std::getenv("SUDO_GID");
  if (!uid || !gid) return true;
  char* end = nullptr;
  const long g = std::strtol(gid, &end, 10);
  if (*end != '\0' || g < 0) return error = std::string("bad SUDO_GID '") + gid + "'", false;
  const long u = std::strtol(uid, &end, 10);
  if (*end != '\0' || u < 0) return error = std::string("bad SUDO_UID '") + uid + "'", false;
  if (setgroups(0, nullptr) != 0)
    return error = "cannot drop privileges (setgroups): " + Reason(errno), false;
  if (setgid(static_cast<gid_t>(g)) != 0)
    return error = "cannot drop privileges (setgid " + std::to_string(g) + "): " + Reason(errno), false;
  if (setuid(static_cast<uid_t>(u)) != 0)
    return error = "cannot drop privileges (setuid " + std::to_string(u) + "): " + Reason(errno), false;
  if (u != 0 && setuid(0) == 0) return error = "cannot drop privileges: root could be regained", false;
  return true;
}

}  // namespace

std::unique_ptr<Port> OpenIoPort(std::string& error) {
  for (uint16_t base : PrinterBases) {
    if (ioperm(base, RegistersPerPort, 1) != 0) {
      const int e = errno;
      error = "direct port I/O at " + HexAddress(base) + " refused (ioperm): " + Reason(e);
      if (e == EPERM) error += " (needs root, and a kernel not in lockdown mode; or use --port=ppdev)";
      if (e == ENOSYS) error += " (this kernel has no port I/O; use --port=ppdev)";
      return nullptr;
    }
  }
  if (!DropSudoPrivileges(error)) return nullptr;
  return std::make_unique<IoPort>();
}

#else

std::unique_ptr<Port> OpenIoPort(std::string& error) {
  error = "direct port I/O is only available on x86; use --port=ppdev";
  return nullptr;
}

#endif

}  // namespace virn
