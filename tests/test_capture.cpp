// The capture commands on the simulated adapter and the virtual clock: the
// records come back sample-exact, the refusals touch nothing, ESC ends runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AdapterPorts.h"
#include "adapter/Capture.h"
#include "adapter/PortLines.h"
#include "adapter/Protocol.h"
#include "platform/Clock.h"
#include "shell/Program.h"

namespace virn::test {
namespace {

using namespace lines;

// Samples read out: one strobe (C0 written 1) each, and nothing else sets C0.
int SamplesRead(const std::vector<PortAccess>& log) {
  int n = 0;
  for (const PortAccess& a : log) n += a.Write && a.Address == Lpt1Base + ControlOffset && (a.Value & C0Strobe);
  return n;
}

std::string Blank80() { return std::string(80, ' '); }

class CaptureTest : public ::testing::Test {
 protected:
  explicit CaptureTest(const SimSignal& signal = SimSignal{}) : s(signal), signal_(signal) {}
  Program& P() { return s.P(); }
  ChannelRecord& Ch() { return s.P().Active(); }
  SimAdapter& Sim() { return *s.Sim; }
  std::vector<PortAccess>& Log() { return s.Rig.Io->Log; }
  uint8_t Expected(double seconds) { return SimSample(signal_, Sim().Panel().FullScaleVolts, seconds); }
  double Period() { return Sim().Panel().SamplePeriodMs / 1000.0; }
  void ExpectIdleLines() {
    EXPECT_EQ(Sim().In(Lpt1Base + DataOffset), IdleData);
    EXPECT_EQ(Sim().In(Lpt1Base + ControlOffset), IdleControl);
  }
  // The message line of a page when the program first touches the keyboard.
  std::string MessageAtFirstKeyAccess(const std::string& keys) {
    std::string seen;
    s.Rig.Keys->SetShotHandler([&](const std::string&) { seen = s.Rig.TextAt(0, MessageRow, 1, 80); });
    s.Rig.Type("{SHOT:m.png}" + keys);
    return seen;
  }
  SimRig s;
  SimSignal signal_;
};

TEST_F(CaptureTest, OneShotInStartModeReturnsTheSignalSampleExact) {
  P().WindowStart = 700;
  UpdateCapture(P(), true);
  const double t = Sim().TriggerSeconds();
  ASSERT_FALSE(std::isnan(t));
  // One read of the window (WindowWidth + 2 samples), then the whole record.
  EXPECT_EQ(SamplesRead(Log()), (P().WindowWidth + 2) + (Ch().LastSampleIndex + 1));
  for (int i = 0; i <= Ch().LastSampleIndex; ++i) {
    ASSERT_EQ(Sim().CellSeconds(i), t + i * Period()) << i;
    ASSERT_EQ(Ch().SampleBuffer[i], Expected(t + i * Period())) << i;
  }
  // The default signal: a rising crossing of the centre at sample 0, five
  // cycles in the 500-sample window.
  EXPECT_NEAR(Ch().SampleBuffer[0], 128, 3);
  EXPECT_NEAR(Ch().SampleBuffer[25], 218, 2);
  EXPECT_NEAR(Ch().SampleBuffer[475], 38, 2);
  EXPECT_EQ(P().WindowStart, 0);
  EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
  EXPECT_NE(s.Rig.TextAt(1, MessageRow, 1, 80).find("Press ESC to finish updating."), std::string::npos);
  ExpectIdleLines();
}

TEST_F(CaptureTest, OneShotInStopModeReadsTheRingFromItsOldestSample) {
  Ch().StopMode = -1;
  UpdateCapture(P(), true);
  EXPECT_EQ(SamplesRead(Log()), SampleBlockSize);  // one read of the whole record
  int oldest = 0;
  for (int i = 1; i < SampleBlockSize; ++i)
    if (Sim().CellSeconds(i) < Sim().CellSeconds(oldest)) oldest = i;
  for (int j = 0; j < SampleBlockSize; ++j) {
    const int cell = (oldest + j) % SampleBlockSize;
    ASSERT_EQ(Ch().SampleBuffer[j], Expected(Sim().CellSeconds(cell))) << j;
    if (j > 0) {
      ASSERT_NEAR(Sim().CellSeconds(cell) - Sim().CellSeconds((cell + SampleBlockSize - 1) % SampleBlockSize),
                  Period(), 1e-12);
    }
  }
  EXPECT_EQ(P().WindowStart, Ch().LastSampleIndex - P().WindowWidth);
  EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
  ExpectIdleLines();
}

TEST(CaptureTrace, OneShotInStartModeRegisterByRegister) {
  // Ready at the first poll; every status read 0x7F (sample 0xFF).
  ScriptedStatusPort port;
  TestRig rig(&port);
  rig.Start();
  Program& p = *rig.P;
  p.Active().LastSampleIndex = 4095;
  port.Data = IdleData;
  port.Control = IdleControl;
  rig.Io->Log.clear();
  UpdateCapture(p, true);

  constexpr uint16_t D = Lpt1Base + DataOffset, S = Lpt1Base + StatusOffset, C = Lpt1Base + ControlOffset;
  std::vector<PortAccess> x;
  auto add = [&](std::initializer_list<PortAccess> accesses) { x.insert(x.end(), accesses); };
  auto samples = [&](int count) {
    for (int i = 0; i < count; ++i)
      add({Wr(D, 0x88), Rd(S, 0x7F), Wr(C, 0x07), Wr(D, 0x89), Rd(S, 0x7F), Wr(C, 0x06)});
  };
  // Arm: reset pulse, then D1 = 1, D6 = D7 = 0.
  add({Rd(D, 0xCA), Rd(C, 0x06), Wr(D, 0xCA), Wr(C, 0x04), Wr(D, 0x8A), Wr(C, 0x06), Rd(D, 0x8A), Wr(D, 0x0A)});
  add({Rd(S, 0x7F)});  // ready
  // The window: samples 0 to WindowWidth + 1.
  add({Rd(D, 0x0A), Wr(D, 0x88), Rd(D, 0x88), Rd(C, 0x06), Wr(D, 0xC8), Wr(C, 0x04), Wr(D, 0x88), Wr(C, 0x06),
       Rd(D, 0x88), Rd(C, 0x06)});
  samples(502);
  // Finish: reset pulse, the whole record, reset pulse, idle.
  add({Rd(D, 0x89), Rd(C, 0x06), Wr(D, 0xC9), Wr(C, 0x04), Wr(D, 0x89), Wr(C, 0x06)});
  add({Rd(D, 0x89), Wr(D, 0x89), Rd(D, 0x89), Rd(C, 0x06), Wr(D, 0xC9), Wr(C, 0x04), Wr(D, 0x89), Wr(C, 0x06),
       Rd(D, 0x89), Rd(C, 0x06)});
  samples(4096);
  add({Rd(D, 0x89), Rd(C, 0x06), Wr(D, 0xC9), Wr(C, 0x04), Wr(D, 0x89), Wr(C, 0x06)});
  add({Wr(C, 0x06), Wr(D, 0xCA)});
  ASSERT_EQ(rig.Io->Log.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(rig.Io->Log[i], x[i]) << "access " << i;
  for (int i = 0; i <= 4095; ++i) ASSERT_EQ(p.Active().SampleBuffer[i], 0xFF) << i;
  EXPECT_EQ(p.Active().SampleBuffer[4096], 0);
}

struct GuardCase {
  bool OneShot;
  int16_t LastSampleIndex;
};

class StopModeGuard : public CaptureTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(StopModeGuard, RefusesWithoutTouchingALine) {
  Ch().StopMode = -1;
  Ch().LastSampleIndex = GetParam().LastSampleIndex;
  for (int i = 0; i < SampleBlockSize; ++i) Ch().SampleBuffer[i] = static_cast<uint8_t>(i);
  P().WindowStart = 123;
  const std::string shown = MessageAtFirstKeyAccess("k");
  UpdateCapture(P(), GetParam().OneShot);
  EXPECT_NE(shown.find("Stop mode will only work with a 32KB buffer size. Select 'B' to change."),
            std::string::npos)
      << shown;
  EXPECT_EQ(s.Rig.Sound.Bells, 1);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(P().WindowStart, 123);
  for (int i = 0; i < SampleBlockSize; ++i) ASSERT_EQ(Ch().SampleBuffer[i], static_cast<uint8_t>(i));
  EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
}

INSTANTIATE_TEST_SUITE_P(Table, StopModeGuard,
                         ::testing::Values(GuardCase{false, 4095}, GuardCase{true, 4095},
                                           GuardCase{false, 8191}, GuardCase{true, 8191},
                                           GuardCase{false, 16383}, GuardCase{true, 16383}));

// Watches the spinner cell each time the adapter is armed.
class ArmSpy : public Port {
 public:
  ArmSpy(Port& inner, TestRig& rig) : inner_(inner), rig_(rig) {}
  uint8_t In(uint16_t address) override { return inner_.In(address); }
  void Out(uint16_t address, uint8_t value) override {
    if (address == Lpt1Base + DataOffset && (value & D1Arm) && !(value & D7ReadOut) && !(value & D6Reset)) {
      Cells += rig_.TextAt(0, MessageRow, 1, 1);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (int c = rig_.Screen.Pixel(0, (x), (MessageRow - 1) * 8 + y)) Colours.push_back(c);
    }
    inner_.Out(address, value);
  }
  std::string Cells;
  std::vector<int> Colours;

 private:
  Port& inner_;
  TestRig& rig_;
};

TEST_F(CaptureTest, UpdateRunTurnsTheSpinnerAfterEachCaptureAndReArmsBeforeDrawing) {
  ArmSpy spy(*s.Sim, s.Rig);
  s.Forward.Inner = &spy;
  s.Rig.Type("{WAIT:0.35}{ESC}");
  UpdateCapture(P(), false);
  // The arm of pass n + 1 comes before pass n's drawing: blank, blank, then
  // the backslash after the first capture, "/" after the second, ...
  ASSERT_GE(spy.Cells.size(), 6u) << spy.Cells;
  EXPECT_EQ(spy.Cells.substr(0, 6), "  \\/\\/");
  for (size_t i = 2; i < spy.Cells.size(); ++i) EXPECT_EQ(spy.Cells[i], i % 2 ? '/' : '\\') << i;
  for (int c : spy.Colours) EXPECT_EQ(c, P().TextColour);
  // ESC in START mode: the whole record is read and drawn, the line cleared.
  EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
  for (int i = 0; i <= Ch().LastSampleIndex; ++i) ASSERT_EQ(Ch().SampleBuffer[i], Sim().Memory(i)) << i;
  ExpectIdleLines();
}

TEST_F(CaptureTest, EscapeBeforeTheFirstCaptureInStartModeStillReadsTheRecord) {
  UpdateCapture(P(), true);  // something in the adapter's memory first
  Log().clear();
  s.Rig.Type("{ESC}");
  UpdateCapture(P(), false);
  EXPECT_EQ(SamplesRead(Log()), (Ch().LastSampleIndex + 1));
  for (int i = 0; i <= Ch().LastSampleIndex; ++i) ASSERT_EQ(Ch().SampleBuffer[i], Sim().Memory(i)) << i;
  ExpectIdleLines();
}

TEST_F(CaptureTest, EscapeBeforeTheFirstCaptureInStopModeLeavesTheEmptyRecord) {
  Ch().StopMode = -1;
  for (int i = 0; i < SampleBlockSize; ++i) Ch().SampleBuffer[i] = 0x55;
  s.Rig.Type("{ESC}");  // ends the host-trigger wait, then the run
  UpdateCapture(P(), false);
  EXPECT_EQ(SamplesRead(Log()), 0);
  for (int i = 0; i < SampleBlockSize; ++i) ASSERT_EQ(Ch().SampleBuffer[i], 0) << i;
  ExpectIdleLines();
}

TEST_F(CaptureTest, RetrieveReadsTheWholeRecordAndLeavesTheLines) {
  UpdateCapture(P(), true);
  for (int i = 0; i < SampleBlockSize; ++i) Ch().SampleBuffer[i] = 0x55;
  Log().clear();
  RetrieveData(P());
  EXPECT_EQ(SamplesRead(Log()), SampleBlockSize);
  for (int i = 0; i < SampleBlockSize; ++i) ASSERT_EQ(Ch().SampleBuffer[i], Sim().Memory(i)) << i;
  const uint8_t data = Sim().In(Lpt1Base + DataOffset);
  EXPECT_EQ(data & (D1Arm | D7ReadOut | D0NibbleSelect), D7ReadOut | D0NibbleSelect);
  EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
}

class LogTest : public CaptureTest {
 protected:
  LogTest() : CaptureTest(Slow()) {}
  static SimSignal Slow() {
    SimSignal signal;
    signal.FrequencyHz = 0.13;
    signal.Amplitude = 0.45;
    return signal;
  }
  // Count samples logged: each matches the signal at its clock pulse, the
  // rest of the record is 0.
  void ExpectLogged(int count) {
    EXPECT_EQ(SamplesRead(Log()), count);
    for (int k = 0; k < count; ++k) {
      ASSERT_FALSE(std::isnan(Sim().CellSeconds(k))) << k;
      ASSERT_EQ(Ch().SampleBuffer[k], Expected(Sim().CellSeconds(k))) << k;
    }
    for (int k = count; k < SampleBlockSize; ++k) ASSERT_EQ(Ch().SampleBuffer[k], 0) << k;
    EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
  }
};

TEST_F(LogTest, LogsOneSamplePerHostClockUntilEscape) {
  P().HostClockSeconds = 1;
  s.Rig.Type("{WAIT:5.5}{ESC}");
  LogData(P());
  EXPECT_EQ(Ch().SamplePeriodMs, 1000);
  const int count = SamplesRead(Log());
  EXPECT_EQ(count, 6);  // pulses every 18 ticks (0.989 s); the sixth interval cut short
  ExpectLogged(count);
  for (int k = 1; k < count; ++k)
    EXPECT_NEAR(Sim().CellSeconds(k) - Sim().CellSeconds(k - 1), 18 / BiosTicksPerSecond, 0.06) << k;
  EXPECT_NE(s.Rig.TextAt(1, MessageRow, 1, 80).find("Number of samples logged :" + std::to_string(count) + " "),
            std::string::npos);
}

TEST_F(LogTest, EscapeInTheFirstIntervalReadsOneSample) {
  P().HostClockSeconds = 5;
  s.Rig.Type("{ESC}");
  LogData(P());
  EXPECT_EQ(Ch().SamplePeriodMs, 5000);
  ExpectLogged(1);
}

TEST_F(LogTest, OtherKeysOnlyCutTheIntervalShort) {
  P().HostClockSeconds = 10;
  s.Rig.Type("ab{ESC}");
  const double t0 = s.Rig.Clock->Seconds();
  LogData(P());
  ExpectLogged(3);
  EXPECT_LT(s.Rig.Clock->Seconds() - t0, 1.0);
}

TEST_F(LogTest, StopsAtTheRecordLength) {
  Ch().LastSampleIndex = 4095;
  P().HostClockSeconds = -1;  // any integer is accepted; the wait ends at once
  LogData(P());
  ExpectLogged(4095);
  EXPECT_EQ(Ch().SamplePeriodMs, -1000);
}

// Data-register writes with the time of the shared clock at each.
class TimedDataWrites : public Port {
 public:
  TimedDataWrites(Port& inner, TickClock& clock) : inner_(inner), clock_(clock) {}
  uint8_t In(uint16_t address) override { return inner_.In(address); }
  void Out(uint16_t address, uint8_t value) override {
    if (address == Lpt1Base + DataOffset) Writes.push_back({clock_.Seconds(), value});
    inner_.Out(address, value);
  }
  struct Write {
    double Seconds;
    uint8_t Value;
  };
  std::vector<Write> Writes;

 private:
  Port& inner_;
  TickClock& clock_;
};

TEST_F(LogTest, HostTriggerInStopModeHoldsOffForTheRecordAtTheNewPeriod) {
  // 1 s clock: the period becomes 1000 ms before the trigger, so the hold-off
  // is 4095 x 1000 x 0.001 + 0.11 s = 74559 ticks, not the 2 ticks of the
  // 0.001 ms period the channel had.
  Ch().StopMode = -1;
  Ch().LastSampleIndex = 4095;  // no STOP-mode guard in data logging
  P().HostTrigger = -1;
  P().HostClockSeconds = 1;
  AdapterIdle(P());  // as the command loop leaves the lines
  TimedDataWrites spy(*s.Sim, *s.Rig.Clock);
  s.Forward.Inner = &spy;
  s.Rig.Type("{WAIT:4200}{ESC}");
  LogData(P());
  size_t low = 0;
  while (low < spy.Writes.size() && (spy.Writes[low].Value & HostTriggerLines) != 0) ++low;
  ASSERT_LT(low + 1, spy.Writes.size());
  const auto& high = spy.Writes[low + 1];
  ASSERT_EQ(high.Value & HostTriggerLines, HostTriggerLines) << "the next data write raises D3 and D5";
  const double held = high.Seconds - spy.Writes[low].Seconds;
  // n ticks last between n - 1 and n tick periods.
  EXPECT_NEAR(held * BiosTicksPerSecond, 74558.5, 0.55);
}

TEST_F(LogTest, StopModeAloneGivesNoHostTrigger) {
  Ch().StopMode = -1;
  Ch().LastSampleIndex = 4095;
  P().HostClockSeconds = 1;
  AdapterIdle(P());
  Log().clear();
  s.Rig.Type("{WAIT:2.5}{ESC}");
  LogData(P());
  for (const PortAccess& a : Log()) {
    if (a.Write && a.Address == Lpt1Base + DataOffset) {
      ASSERT_EQ(a.Value & D5HostTrigger, 0);
    }
  }
  ExpectLogged(3);
}

TEST_F(LogTest, RefusesWithoutAClockRate) {
  P().HostClockSeconds = 0;
  Ch().SampleBuffer[0] = 0x42;
  const double period = Ch().SamplePeriodMs;
  const std::string shown = MessageAtFirstKeyAccess("k");
  LogData(P());
  EXPECT_NE(shown.find("Must select a clock rate first. Select option 'C'. Press any key..."), std::string::npos)
      << shown;
  EXPECT_EQ(s.Rig.Sound.Bells, 0);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Ch().SampleBuffer[0], 0x42);
  EXPECT_EQ(Ch().SamplePeriodMs, period);
  EXPECT_EQ(s.Rig.TextAt(0, MessageRow, 1, 80), Blank80());
}

}  // namespace
}  // namespace virn::test
