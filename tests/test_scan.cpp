// The parallel-port scan of --scan: a fake /proc and /dev tree, and the
// binary's run on this machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/PortScan.h"

namespace {

namespace fs = std::filesystem;
using virn::FormatPortScan;
using virn::ParallelPortInfo;
using virn::ScanParallelPorts;

// Builds a throwaway proc and dev tree, scans it and checks both the returned records and the
// report made from them. A port may come from either tree: its base-addr file supplies the address
// and its node the device to open, and the two are joined by port number. Tests add their ports
// before calling the scan, and most pass in their own may-open check so that the result doesn't
// depend on the user's rights. The last test runs the built binary and compares its output with a
// scan of the real trees made in this process.
class PortScanTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers keep test processes running at the same time out of each other's trees.
    root_ = fs::temp_directory_path() / ("virn-scan-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(Proc() / "sys/dev/parport/default");
    fs::create_directories(Dev());
    // This directory sits beside the port directories but has no number, so it must not be listed;
    // the test without ports relies on that.
    Write(Proc() / "sys/dev/parport/default/spintime", "500\n");
  }
  void TearDown() override {
    // With an error code, a failed removal doesn't throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path Proc() const { return root_ / "proc"; }
  fs::path Dev() const { return root_ / "dev"; }
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a scan reads it.
    std::ofstream(path) << text;
  }
  // A port as the parport driver shows it: base and ECP base, tab apart.
  void AddProcPort(int n, const std::string& baseAddr) {
    Write(Proc() / "sys/dev/parport" / ("parport" + std::to_string(n)) / "base-addr", baseAddr);
  }
  // An empty ordinary file is enough to count as an existing device node.
  void AddNode(int n) { Write(Dev() / ("parport" + std::to_string(n)), ""); }

  fs::path root_;
};

TEST_F(PortScanTree, TwoPortsOneWithoutAccess) {
  // The files hold decimal numbers and the report prints hexadecimal: 888 is 0x378 and 632 is
  // 0x278. The second number, 0x400 higher, must not be taken for the base.
  AddProcPort(0, "888\t1912\n");
  AddProcPort(1, "632\t1656\n");
  AddNode(0);
  AddNode(1);
  // The check is handed the full device path, so the refused one is built the same way.
  const std::string denied = (Dev() / "parport1").string();
  const auto ports = ScanParallelPorts(Proc().string(), Dev().string(),
                                       [&](const std::string& path) { return path != denied; });
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].Number, 0);
  EXPECT_EQ(ports[0].Device, (Dev() / "parport0").string());
  EXPECT_EQ(ports[0].BaseAddress, 0x378u);
  EXPECT_TRUE(ports[0].DeviceExists);
  EXPECT_TRUE(ports[0].MayOpen);
  EXPECT_EQ(ports[1].BaseAddress, 0x278u);
  EXPECT_TRUE(ports[1].DeviceExists);
  EXPECT_FALSE(ports[1].MayOpen);

  const std::string report = FormatPortScan(ports);
  // Reading line by line, after the header, ties each address and access note to its own port; a
  // search of the whole report would miss two swapped lines.
  std::istringstream lines(report);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_NE(first.find("parport0"), std::string::npos);
  EXPECT_NE(first.find("0x378"), std::string::npos);
  EXPECT_NE(first.find("may be opened"), std::string::npos);
  EXPECT_NE(second.find("parport1"), std::string::npos);
  EXPECT_NE(second.find("0x278"), std::string::npos);
  EXPECT_NE(second.find("no access"), std::string::npos);
  // The advice follows from the finding: a node without access calls for the group, not for
  // loading the driver.
  EXPECT_NE(report.find("adduser $USER lp"), std::string::npos);
  EXPECT_EQ(report.find("modprobe"), std::string::npos);
}

TEST_F(PortScanTree, PortsWithoutNodesAskForPpdev) {
  AddProcPort(0, "956\t0\n");  // the monochrome adapter's port, no ECP
  // Number 1 is left out, so the port number has to come from the directory name and not from the
  // position in the list. This file also lacks a second value.
  AddProcPort(2, "888\n");
  const auto ports = ScanParallelPorts(Proc().string(), Dev().string(),
                                       [](const std::string&) { return true; });
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].BaseAddress, 0x3BCu);
  EXPECT_EQ(ports[1].Number, 2);
  for (const ParallelPortInfo& port : ports) {
    EXPECT_FALSE(port.DeviceExists);
    EXPECT_FALSE(port.MayOpen);  // nothing to open, whatever the check says
  }
  const std::string report = FormatPortScan(ports);
  EXPECT_NE(report.find("0x3BC"), std::string::npos);
  EXPECT_NE(report.find("no device node"), std::string::npos);
  EXPECT_NE(report.find("sudo modprobe ppdev"), std::string::npos);
  // Without a node, access rights are not the obstacle, so the group advice stays out.
  EXPECT_EQ(report.find("adduser"), std::string::npos);
}

TEST_F(PortScanTree, NodeWithoutProcEntryAndOddNames) {
  AddNode(3);
  Write(Dev() / "parport", "");       // no number
  Write(Dev() / "parportx1", "");     // not a number
  Write(Dev() / "lp0", "");           // the printer driver's node, not ppdev
  // An unreadable address doesn't drop the port: it is listed with its base unknown.
  AddProcPort(5, "garbage\n");
  const auto ports = ScanParallelPorts(Proc().string(), Dev().string(),
                                       [](const std::string&) { return true; });
  // Only ports 3 and 5 count, which shows that the three odd names above were passed over.
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].Number, 3);
  EXPECT_FALSE(ports[0].BaseAddress.has_value());
  EXPECT_TRUE(ports[0].MayOpen);
  EXPECT_EQ(ports[1].Number, 5);
  EXPECT_FALSE(ports[1].BaseAddress.has_value());
  EXPECT_NE(FormatPortScan(ports).find("base unknown"), std::string::npos);
}

TEST_F(PortScanTree, NoPorts) {
  EXPECT_TRUE(ScanParallelPorts(Proc().string(), Dev().string()).empty());
  // A missing directory has to give an empty list, not an exception.
  fs::remove_all(Proc() / "sys");  // no parport driver at all
  const auto ports = ScanParallelPorts(Proc().string(), (root_ / "missing").string());
  EXPECT_TRUE(ports.empty());
  const std::string report = FormatPortScan(ports);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // report's opening line.
  EXPECT_EQ(report.rfind("No parallel ports found.\n", 0), 0u);
  EXPECT_NE(report.find("modprobe"), std::string::npos);
}

// The check of a real run asks the kernel; root may open anything, so this
// only says something for an ordinary user.
TEST_F(PortScanTree, DefaultCheckUsesFilePermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "root passes every permission check";
  AddProcPort(0, "888\n");
  AddNode(0);
  // The owner may read but not write, so read access alone must not count as being able to open
  // the port.
  chmod((Dev() / "parport0").c_str(), 0400);
  const auto ports = ScanParallelPorts(Proc().string(), Dev().string());
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_FALSE(ports[0].MayOpen);
}

TEST(ScanOption, BinaryReportsAndExitsZero) {
  const std::string out =
      (fs::temp_directory_path() / ("virn-scan-out-" + std::to_string(getpid()))).string();
  // The quotes keep paths with spaces whole. Standard error goes into the same file, so a stray
  // message there fails the compare below.
  const std::string command = std::string("'") + VIRN_BINARY + "' --scan >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  // The call returns a wait status, and the exit code in it has a meaning only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::ostringstream text;
  text << in.rdbuf();
  fs::remove(out);
  // What a scan of this machine's own trees gives, nothing else.
  EXPECT_EQ(text.str(), FormatPortScan(ScanParallelPorts("/proc", "/dev")));
  // Even a machine without ports gets the line saying that none were found.
  EXPECT_FALSE(text.str().empty());
}

}  // namespace
