// The real-port backends where no printer port exists: every failure is one
// clear line naming the device and what to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PortBackends.h"

namespace virn {
namespace {

TEST(PpdevPort, FailuresNameTheDeviceAndTheRemedy) {
  struct Case {
    const char* Device;
    uint16_t Base;
    std::vector<const char*> Named;
  } cases[] = {
      {"/nonexistent/parport7", 0x378, {"/nonexistent/parport7", "modprobe ppdev"}},
      {"/dev/null", 0x378, {"/dev/null", "PPEXCL"}},  // not a parport: the first ioctl fails
      {"", 0x1234, {"0x1234", "modprobe ppdev"}},     // no parport at that base
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenPpdevPort(c.Device, c.Base, error), nullptr) << c.Device;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    for (const char* named : c.Named) EXPECT_NE(error.find(named), std::string::npos) << error;
  }
}

TEST(IoPort, AFailureSaysWhy) {
  // Under sudo a successful open would drop the test's privileges.
  if (std::getenv("SUDO_UID")) GTEST_SKIP() << "run under sudo";
  std::string error;
  auto port = OpenIoPort(error);
  if (port) GTEST_SKIP() << "this machine grants direct port I/O";
  EXPECT_NE(error.find("0x0378"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace
}  // namespace virn
