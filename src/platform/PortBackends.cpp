// Real printer ports. ppdev reaches one port through its kernel driver
// without root; direct I/O uses ioperm and the IN/OUT instructions.
#include "platform/PortBackends.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace virn {

namespace {

constexpr uint16_t DataRegister = 0, StatusRegister = 1, ControlRegister = 2;
constexpr uint8_t Floating = 0xFF;  // what a read of nothing gives
// PPRCONTROL reports and PPWCONTROL drives only the four pin bits.
constexpr uint8_t ControlPinBits = 0x0F;
constexpr int MaxParports = 16;

std::string Reason(int error) { return std::strerror(error); }

class PpdevPort : public Port {
 public:
  PpdevPort(int fd, std::string device, uint16_t base) : fd_(fd), device_(std::move(device)), base_(base) {}
  ~PpdevPort() override {
    if (claimed_) ioctl(fd_, PPRELEASE);
    close(fd_);
  }

  uint8_t In(uint16_t address) override {
    const uint16_t offset = static_cast<uint16_t>(address - base_);
    if (failed_ || offset > ControlRegister) return Floating;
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

  void Out(uint16_t address, uint8_t value) override {
    const uint16_t offset = static_cast<uint16_t>(address - base_);
    if (failed_ || offset > ControlRegister) return;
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
  uint16_t base_;
  uint8_t controlImage_ = 0;
  bool claimed_ = false;
  bool failed_ = false;
};

// The parport whose base address (first number of base-addr, decimal) is
// `base`.
std::string FindParport(uint16_t base) {
  for (int n = 0; n < MaxParports; ++n) {
    std::ifstream in("/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr");
    long value = -1;
    if (in >> value && value == base) return "/dev/parport" + std::to_string(n);
  }
  return "";
}

char Hex(int digit) { return "0123456789ABCDEF"[digit & 15]; }

std::string HexAddress(uint16_t base) {
  return std::string("0x") + Hex(base >> 12) + Hex(base >> 8) + Hex(base >> 4) + Hex(base);
}

}  // namespace

std::unique_ptr<Port> OpenPpdevPort(const std::string& device, uint16_t base, std::string& error) {
  std::string path = device;
  if (path.empty()) {
    path = FindParport(base);
    if (path.empty()) {
      error = "no parallel port at " + HexAddress(base) +
              " in /proc/sys/dev/parport (is the ppdev or parport_pc module loaded? try: modprobe ppdev)";
      return nullptr;
    }
  }
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) {
    const int e = errno;
    error = path + ": " + Reason(e);
    if (e == EACCES || e == EPERM) error += " (add the user to group lp, then log in again)";
    if (e == ENOENT || e == ENODEV || e == ENXIO) error += " (load the driver: modprobe ppdev)";
    return nullptr;
  }
  auto port = std::make_unique<PpdevPort>(fd, path, base);
  if (!port->Claim(error)) return nullptr;
  return port;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

constexpr uint16_t PrinterBases[] = {0x378, 0x278, 0x3BC};
constexpr unsigned long RegistersPerPort = 3;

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
