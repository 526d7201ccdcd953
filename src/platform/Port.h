// One byte-wide I/O register access at a time, as the x86 IN and OUT
// instructions give them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace virn {

class Port {
 public:
  virtual ~Port() = default;
  virtual uint8_t In(uint16_t address) = 0;
  virtual void Out(uint16_t address, uint8_t value) = 0;
};

// A port with nothing attached: reads give 0xFF except that the data and
// control registers of a printer port read back what was last written.
class EmptyPort : public Port {
 public:
  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;

 private:
  uint8_t latches_[0x10000] = {};  // last value written, by address
  bool written_[0x10000] = {};
};

struct PortAccess {
  bool Write;
  uint16_t Address;
  uint8_t Value;
  bool operator==(const PortAccess&) const = default;
};

// Records every access to an inner port (tests compare the log).
class RecordingPort : public Port {
 public:
  explicit RecordingPort(Port& inner) : inner_(inner) {}
  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;
  std::vector<PortAccess> Log;

 private:
  Port& inner_;
};

// Logs every access to a file, one line each: "W 037A 06" / "R 0379 7F".
class TracingPort : public Port {
 public:
  TracingPort(Port& inner, std::FILE* out) : inner_(inner), out_(out) {}
  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;

 private:
  Port& inner_;
  std::FILE* out_;
};

// Advances the clock by one port-access quantum per access.
class ClockedPort : public Port {
 public:
  ClockedPort(Port& inner, TickClock& clock) : inner_(inner), clock_(clock) {}
  uint8_t In(uint16_t address) override { clock_.OnPortAccess(); return inner_.In(address); }
  void Out(uint16_t address, uint8_t value) override { clock_.OnPortAccess(); inner_.Out(address, value); }

 private:
  Port& inner_;
  TickClock& clock_;
};

}  // namespace virn
