// Random sequences of the navigation and setting keys: the window stays in
// the record at every key, and (under the sanitizers) nothing draws or reads
// outside a block.
#include <gtest/gtest.h>

#include <random>

#include "TestRig.h"
#include "shell/CommandLoop.h"

namespace virn::test {
namespace {

const std::vector<std::string> KeyPool = {
    "{HOME}", "{END}", "[", "]", "<", ">", ",", ".", "+",       "-", "{LEFT}", "{RIGHT}", "{UP}",
    "{DOWN}", "W",     "G", "B", "1", "2", "3", "4", "{ENTER}", "T", "M",      "A"};

TEST(RandomKeys, WindowStaysInTheRecord) {
  constexpr int Seeds = 10, KeysPerRun = 400;
  for (int seed = 1; seed <= Seeds; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<size_t> pick(0, KeyPool.size() - 1);
    std::string script;
    for (int i = 0; i < KeysPerRun; ++i) script += KeyPool[pick(random)] + "{SHOT:check}";
    script += "Q";

    TestRig rig;
    rig.Start();
    int checks = 0;
    rig.Keys->SetShotHandler([&](const std::string&) {
      const Program& p = *rig.P;
      const int16_t last = p.Channels[p.ActiveChannel].LastSampleIndex;
      ++checks;
      ASSERT_TRUE(p.ActiveChannel == 1 || p.ActiveChannel == 2);
      ASSERT_LE(p.DisplayMode, 2);
      ASSERT_GE(p.WindowStart, 0);
      ASSERT_GE(p.WindowWidth, 50);
      ASSERT_LE(p.WindowStart + p.WindowWidth, last);
      ASSERT_GE(last, 4095);
      ASSERT_LE(last, 32766);
      ASSERT_TRUE(p.PortBase == 0x378 || p.PortBase == 0x278 || p.PortBase == 0x3BC);
    });
    rig.Type(script);
    CommandLoop(*rig.P);
    EXPECT_EQ(checks, KeysPerRun);
  }
}

}  // namespace
}  // namespace virn::test
