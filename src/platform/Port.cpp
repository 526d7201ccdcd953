// The port with nothing attached, and the recording and tracing wrappers.
#include "platform/Port.h"

namespace virn {

namespace {
constexpr uint8_t FloatingBus = 0xFF;  // what a read of an unlatched register gives
}

uint8_t EmptyPort::In(uint16_t address) { return written_[address] ? latches_[address] : FloatingBus; }

void EmptyPort::Out(uint16_t address, uint8_t value) {
  latches_[address] = value;
  written_[address] = true;
}

uint8_t RecordingPort::In(uint16_t address) {
  const uint8_t value = inner_.In(address);
  Log.push_back({false, address, value});
  return value;
}

void RecordingPort::Out(uint16_t address, uint8_t value) {
  Log.push_back({true, address, value});
  inner_.Out(address, value);
}

uint8_t TracingPort::In(uint16_t address) {
  const uint8_t value = inner_.In(address);
  std::fprintf(out_, "R %04X %02X\n", address, value);
  return value;
}

void TracingPort::Out(uint16_t address, uint8_t value) {
  std::fprintf(out_, "W %04X %02X\n", address, value);
  inner_.Out(address, value);
}

}  // namespace virn
