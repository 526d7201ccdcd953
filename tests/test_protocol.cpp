// The host side of the adapter link: exact register traces of the seven
// primitives and the sample encoding.
#include <gtest/gtest.h>

#include <vector>

#include "AdapterPorts.h"
#include "adapter/Protocol.h"
#include "adapter/TimedWait.h"

namespace virn::test {
namespace {

// Each test loads known register bytes, runs one primitive on a scripted port and compares the
// complete access log, so an extra read or a swapped write fails even when the final line levels
// are right. The expected bytes follow from the starting bytes by setting or clearing single bits.
// Tests that involve a wait also compare the clock's BIOS ticks before and after the call. The
// read-out tests build the common opening of the trace with a helper, append the accesses of each
// sample and then check the sample buffer.
constexpr uint16_t D = 0x378, S = 0x379, C = 0x37A;

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() : rig(&port) { rig.Start(); }
  // Sets the registers without leaving a trace in the log.
  void SetLines(uint8_t data, uint8_t control) {
    port.Data = data;
    port.Control = control;
    // Drops whatever the rig's start or an earlier loop pass logged, so the compare sees the
    // primitive alone.
    rig.Io->Log.clear();
  }
  std::vector<PortAccess>& Log() { return rig.Io->Log; }
  Program& P() { return *rig.P; }

  // Must stay above the rig, which gets its address: members are built in declaration order and
  // destroyed in reverse.
  ScriptedStatusPort port;
  TestRig rig;
};

TEST(SampleEncoding, TwoStatusReadsMakeOneSample) {
  // The first read supplies the low nibble and the second the high one, each from status bits 4 to
  // 7, and XOR 0x88 then flips the top bit of both. For 0x80 and 0x78 that is 0x78 XOR 0x88 =
  // 0xF0; the last row swaps the reads and would catch swapped nibbles.
  struct Case {
    uint8_t First, Second, Sample;
  } cases[] = {
      {0x5F, 0xA7, 0x2D},  // 0xA5 XOR 0x88
      {0x50, 0xA0, 0x2D},  // status bits 0..3 never reach the sample
      {0x87, 0x87, 0x00},  // pins 10..13 low at both reads: S7 reads 1
      {0x78, 0x78, 0xFF},  // all high
      {0x80, 0x78, 0xF0},
      {0x78, 0x80, 0x0F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeSample(c.First, c.Second), c.Sample) << std::hex << int(c.First) << " " << int(c.Second);
}

TEST_F(ProtocolTest, IdleWritesControlThenDataWhateverTheLinesHeld) {
  for (uint8_t before : {0x00, 0xFF, 0x35}) {
    SetLines(before, before);
    AdapterIdle(P());
    EXPECT_EQ(Log(), (std::vector<PortAccess>{Wr(C, 0x06), Wr(D, 0xCA)}));
    EXPECT_EQ(port.Data, 0xCA);
    EXPECT_EQ(port.Control, 0x06);
  }
}

TEST_F(ProtocolTest, ResetPulseEnteredWithD6AndC1High) {
  // D6 and C1 are high already, so the first data write repeats 0xC3; the falling edges are C1
  // (0x0F to 0x0D) and then D6 (0xC3 to 0x83).
  SetLines(0xC3, 0x0F);
  AdapterResetPulse(P());
  EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(D, 0xC3), Rd(C, 0x0F), Wr(D, 0xC3), Wr(C, 0x0D),
                                            Wr(D, 0x83), Wr(C, 0x0F)}));
}

TEST_F(ProtocolTest, ResetPulseEnteredWithD6AndC1Low) {
  // The entry levels are not restored: D6 goes up and back (0x15, 0x55, 0x15), but C1, low on
  // entry, ends high (0x31 to 0x33).
  SetLines(0x15, 0x31);
  AdapterResetPulse(P());
  EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(D, 0x15), Rd(C, 0x31), Wr(D, 0x55), Wr(C, 0x31),
                                            Wr(D, 0x15), Wr(C, 0x33)}));
}

TEST_F(ProtocolTest, ArmFromIdle) {
  // Arming is the reset pulse followed by clearing D7. The data register is read afresh after the
  // pulse, hence 0x8A to 0x0A rather than a value based on 0xCA.
  SetLines(0xCA, 0x06);
  AdapterArm(P());
  EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(D, 0xCA), Rd(C, 0x06), Wr(D, 0xCA), Wr(C, 0x04),
                                            Wr(D, 0x8A), Wr(C, 0x06), Rd(D, 0x8A), Wr(D, 0x0A)}));
}

TEST_F(ProtocolTest, HostTriggerInStartModeHasNoWait) {
  // Both modes clear D3 and D5 and then set them; here D5 is low on entry, so 0x0A goes to 0x02
  // and ends at 0x2A.
  SetLines(0x0A, 0x06);
  P().Active().StopMode = 0;
  const uint32_t before = rig.Clock->BiosTicks();
  AdapterHostTrigger(P());
  EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(D, 0x0A), Wr(D, 0x02), Rd(D, 0x02), Wr(D, 0x2A)}));
  EXPECT_EQ(rig.Clock->BiosTicks(), before);
}

TEST_F(ProtocolTest, HostTriggerInStopModeHoldsTheLinesLowForThreeTicks) {
  SetLines(0x2A, 0x06);
  ChannelRecord& ch = P().Active();
  ch.StopMode = -1;
  ch.SamplePeriodMs = 0.001;
  ch.LastSampleIndex = 32766;
  // 0.001 * 32766 * 0.001 is 0.032766 s; with 0.11 s added it makes 0.142766 s, about 2.6 ticks at
  // 18.2 per second, which counts as 3.
  EXPECT_EQ(WaitTicks(0.001 * 32766 * 0.001 + 0.11), 3);
  const uint32_t before = rig.Clock->BiosTicks();
  AdapterHostTrigger(P());
  EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(D, 0x2A), Wr(D, 0x02), Rd(D, 0x02), Wr(D, 0x2A)}));
  // The writes are the same as in START mode, so only the tick difference shows that a wait took
  // place.
  EXPECT_EQ(rig.Clock->BiosTicks() - before, 3u);
}

TEST_F(ProtocolTest, ClockTickPulsesD2ThenWaitsTheInterval) {
  SetLines(0x0E, 0x06);
  P().HostClockSeconds = 1;
  const uint32_t before = rig.Clock->BiosTicks();
  AdapterClockTick(P());
  EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(D, 0x0E), Wr(D, 0x0A), Rd(D, 0x0A), Wr(D, 0x0E)}));
  // One second is about 18.2 ticks, counted as 18.
  EXPECT_EQ(rig.Clock->BiosTicks() - before, 18u);
}

TEST_F(ProtocolTest, ReadyIsStatusBit3AndWritesNothing) {
  // 0xF7 has all bits but bit 3 set, so a test for any nonzero status would fail here.
  for (auto [status, ready] : {std::pair{0x08, true}, {0xF7, false}, {0xFF, true}, {0x00, false}}) {
    port.Status = {static_cast<uint8_t>(status)};
    rig.Io->Log.clear();
    EXPECT_EQ(AdapterReady(P()), ready);
    EXPECT_EQ(Log(), (std::vector<PortAccess>{Rd(S, static_cast<uint8_t>(status))}));
  }
}

// The read-out's preparation: D1 = 0 / D7 = 1, the START-mode reset pulse,
// and the images of data and control.
std::vector<PortAccess> ReadOutStart(uint8_t data, uint8_t control, bool startMode) {
  const uint8_t d = static_cast<uint8_t>((data & 0xFD) | 0x80);
  std::vector<PortAccess> log{Rd(D, data), Wr(D, d)};
  uint8_t after = d;
  if (startMode) {
    // The pulse works on the prepared byte: 0x6B becomes 0xE9 (D1 low, D7 high), and dropping D6
    // leaves 0xA9.
    after = static_cast<uint8_t>(d & 0xBF);
    log.insert(log.end(), {Rd(D, d), Rd(C, control), Wr(D, static_cast<uint8_t>(d | 0x40)),
                           Wr(C, static_cast<uint8_t>(control & 0xFD)), Wr(D, after),
                           Wr(C, static_cast<uint8_t>(control | 0x02))});
    // The closing read of control must show C1 as the pulse left it, for example 0x06 after an
    // entry value of 0x04.
    control = static_cast<uint8_t>(control | 0x02);
  }
  log.insert(log.end(), {Rd(D, after), Rd(C, control)});
  return log;
}

TEST_F(ProtocolTest, ReadOneSampleInStartMode) {
  SetLines(0x6B, 0x04);
  P().Active().StopMode = 0;
  // The last index is inclusive, so 0 means one sample; this marker shows that the next entry
  // stays untouched.
  P().Active().SampleBuffer[1] = 0x77;
  port.Status = {0x5F, 0xA7};
  AdapterReadSamples(P(), 0);
  std::vector<PortAccess> expected = ReadOutStart(0x6B, 0x04, true);
  // d = 0xA9 (D1 = 0, D7 = 1, D6 = 0), c = 0x06.
  expected.insert(expected.end(),
                  {Wr(D, 0xA8), Rd(S, 0x5F), Wr(C, 0x07), Wr(D, 0xA9), Rd(S, 0xA7), Wr(C, 0x06)});
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(P().Active().SampleBuffer[0], 0x2D);
  EXPECT_EQ(P().Active().SampleBuffer[1], 0x77);
}

TEST_F(ProtocolTest, NegativeLastIndexStoresNothingButPreparesTheLines) {
  for (bool startMode : {true, false}) {
    SetLines(0xCA, 0x06);
    // STOP mode is 1 here and -1 in other tests: any nonzero value has to skip the reset pulse.
    P().Active().StopMode = startMode ? 0 : 1;
    P().Active().SampleBuffer[0] = 0x55;
    AdapterReadSamples(P(), -1);
    EXPECT_EQ(Log(), ReadOutStart(0xCA, 0x06, startMode)) << startMode;
    EXPECT_EQ(P().Active().SampleBuffer[0], 0x55);
  }
}

TEST_F(ProtocolTest, StopModeReadOutHasNoResetPulse) {
  SetLines(0x2B, 0x06);
  P().Active().StopMode = -1;
  port.Status = {0x87, 0x87, 0x78, 0x78};
  AdapterReadSamples(P(), 1);
  std::vector<PortAccess> expected = ReadOutStart(0x2B, 0x06, false);
  for (uint8_t s : {0x87, 0x78})
    expected.insert(expected.end(), {Wr(D, 0xA8), Rd(S, s), Wr(C, 0x07), Wr(D, 0xA9), Rd(S, s), Wr(C, 0x06)});
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(P().Active().SampleBuffer[0], 0x00);
  EXPECT_EQ(P().Active().SampleBuffer[1], 0xFF);
}

TEST_F(ProtocolTest, ReadOutNeverPassesTheEndOfTheBlock) {
  SetLines(0xCA, 0x06);
  P().Active().StopMode = -1;
  // 32767 is the largest signed 16-bit value, so a loop counter of that width could never pass it.
  // The bound is checked through port traffic, two status reads for each of SampleBlockSize
  // samples.
  AdapterReadSamples(P(), 32767);
  int statusReads = 0;
  for (const PortAccess& a : Log()) statusReads += !a.Write && a.Address == S;
  EXPECT_EQ(statusReads, 2 * SampleBlockSize);
}

}  // namespace
}  // namespace virn::test
