// The real-port backends where no printer port exists: which parport answers
// at which address (over a fake /proc and /dev tree), the lazy opening of
// each, and every failure as one clear line naming the device and what to do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/PortBackends.h"

namespace virn {
namespace {

namespace fs = std::filesystem;

class ParportTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("virn-ppdev-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(Proc() / "sys/dev/parport");
    fs::create_directories(Dev());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path Proc() const { return root_ / "proc"; }
  fs::path Dev() const { return root_ / "dev"; }
  std::string Node(int n) const { return (Dev() / ("parport" + std::to_string(n))).string(); }
  // A port as the parport driver shows it: base and ECP base, in decimal.
  void AddProcPort(int n, const std::string& baseAddr) {
    std::ofstream(Proc() / "sys/dev/parport" / ("parport" + std::to_string(n)) / "base-addr") << baseAddr;
  }
  void AddProcDir(int n) { fs::create_directories(Proc() / "sys/dev/parport" / ("parport" + std::to_string(n))); }
  // A node that opens but is no parport: claiming it fails at PPEXCL.
  void AddNode(int n) { std::ofstream(Node(n)) << ""; }

  fs::path root_;
};

TEST_F(ParportTree, EachPrinterBaseFindsTheLowestParportThere) {
  for (int n : {0, 1, 2, 3}) AddProcDir(n);
  AddProcPort(0, "888\t1912\n");   // 0x378
  AddProcPort(1, "632\t1656\n");   // 0x278
  AddProcPort(2, "1000\t2024\n");  // 0x3E8: no printer base
  AddProcPort(3, "888\t-1\n");     // a second 0x378 loses to parport0
  AddNode(0);
  const std::vector<PpdevRoute> expected = {{0x378, Node(0)}, {0x278, Node(1)}};
  EXPECT_EQ(FindPrinterParports(Proc().string(), Dev().string()), expected);
}

TEST_F(ParportTree, ANamedDeviceAnswersAtItsOwnPrinterBaseElseAtLpt1) {
  for (int n : {1, 2, 4}) AddProcDir(n);
  AddProcPort(1, "632\t1656\n");
  AddProcPort(2, "956\n");  // 0x3BC
  AddProcPort(4, "1000\t2024\n");
  AddNode(2);
  fs::create_symlink(Node(2), Dev() / "scope");
  struct Case {
    std::string Device;
    uint16_t Base;
  } cases[] = {
      {Node(1), 0x278},
      {Node(2), 0x3BC},
      {(Dev() / "scope").string(), 0x3BC},  // a link names its target's port
      {Node(4), 0x378},                     // an address of its own
      {Node(7), 0x378},                     // no /proc entry
      {"/dev/null", 0x378},
  };
  for (const Case& c : cases) EXPECT_EQ(NamedDeviceBase(c.Device, Proc().string()), c.Base) << c.Device;
}

TEST_F(ParportTree, EachPortIsOpenedOnTheFirstAccessToItsBlock) {
  for (int n : {0, 1, 2}) AddProcDir(n);
  AddProcPort(0, "888\t1912\n");
  AddProcPort(1, "632\t1656\n");  // no node: the driver is not loaded
  AddProcPort(2, "956\n");
  AddNode(0);
  AddNode(2);
  chmod(Node(2).c_str(), 0);
  std::string error;
  // Nothing is opened yet, so the missing and the unreadable nodes do not
  // stop the start.
  auto port = OpenPpdevPort("", error, Proc().string(), Dev().string());
  ASSERT_NE(port, nullptr) << error;

  struct Access {
    bool Write;
    uint16_t Address;
    std::vector<std::string> Reported;  // the one stderr line's words; empty: no line
  } accesses[] = {
      {false, 0x37B, {}},  // outside every block: no port opened
      {false, 0x3BF, {}},
      {false, 0x279, {Node(1), "modprobe ppdev", "0x0278"}},
      {true, 0x278, {}},  // the failure is reported once
      {false, 0x27A, {}},
      {true, 0x37A, {Node(0), "PPEXCL", "0x0378"}},
      {false, 0x378, {}},
      {false, 0x3BC, {Node(2), geteuid() == 0 ? "PPEXCL" : "group lp", "0x03BC"}},
  };
  for (const Access& a : accesses) {
    testing::internal::CaptureStderr();
    if (a.Write)
      port->Out(a.Address, 0x55);
    else
      EXPECT_EQ(port->In(a.Address), 0xFF) << std::hex << a.Address;
    const std::string said = testing::internal::GetCapturedStderr();
    if (a.Reported.empty()) {
      EXPECT_EQ(said, "") << std::hex << a.Address;
      continue;
    }
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    for (const std::string& word : a.Reported) EXPECT_NE(said.find(word), std::string::npos) << said;
  }
}

TEST_F(ParportTree, NoParportAtAnyPrinterBaseFailsAtStart) {
  AddProcDir(0);
  AddProcPort(0, "1000\t2024\n");
  AddNode(0);
  std::string error;
  EXPECT_EQ(OpenPpdevPort("", error, Proc().string(), Dev().string()), nullptr);
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  for (const char* named : {"0x0378", "0x0278", "0x03BC", "modprobe ppdev"})
    EXPECT_NE(error.find(named), std::string::npos) << error;
}

TEST(PpdevPort, ANamedDeviceThatFailsNamesItAndTheRemedy) {
  struct Case {
    const char* Device;
    std::vector<const char*> Named;
  } cases[] = {
      {"/nonexistent/parport7", {"/nonexistent/parport7", "modprobe ppdev"}},
      {"/dev/null", {"/dev/null", "PPEXCL"}},  // not a parport: the first ioctl fails
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenPpdevPort(c.Device, error), nullptr) << c.Device;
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
