// The simulated adapter as a device: its lines driven directly on a virtual
// clock, and the signal description.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adapter/PortLines.h"
#include "adapter/Protocol.h"
#include "platform/Clock.h"
#include "sim/SimAdapter.h"

namespace virn {
namespace {

using namespace lines;
// Plays the host's side of the parallel port against the simulated adapter and checks what comes
// back through the status lines. A capture runs through Make, Arm, a trigger by signal, timeout or
// host, and then ReadOut. Time moves only through After, so trigger and cell times can be compared
// exactly. Expected bytes are recomputed with SimSample at the time the adapter reports for each
// cell. The closing tests check that function and the signal text parser without a device.
constexpr uint16_t Base = 0x378;

// A parse failure is recorded but does not stop the caller, which goes on with whatever s holds.
SimSignal Parsed(const std::string& text) {
  SimSignal s;
  std::string error;
  EXPECT_TRUE(ParseSimSignal(text, s, error)) << text << ": " << error;
  return s;
}

class SimTest : public ::testing::Test {
 protected:
  // The lambda reads panel_ when the adapter calls it, so the adapter sees the member's current
  // value, not a copy made here. The clock is not restarted, so a second adapter in the same test
  // begins at a later time.
  void Make(const SimSignal& signal, SimPanel panel = {}) {
    panel_ = panel;
    sim = std::make_unique<SimAdapter>(*clock, signal, Base, [this] { return panel_; });
  }
  void Data(uint8_t v) { sim->Out(Base + DataOffset, v); }
  void Control(uint8_t v) { sim->Out(Base + ControlOffset, v); }
  uint8_t Status() { return sim->In(Base + StatusOffset); }
  void After(double seconds) { clock->IdleUntil(clock->Seconds() + seconds, 0); }
  // Idle, reset pulse, arm: the lines as the host drives them.
  void Arm() {
    // The counter reset acts when D6 falls, so IdleData goes out before the write that clears D6.
    // Arming comes last, with D7 cleared and D1 raised in a single write.
    Control(IdleControl);
    Data(IdleData);
    Data(IdleData & ~D6Reset);
    Data((IdleData & ~D6Reset & ~D7ReadOut) | D1Arm);
  }
  // Reading the latch back keeps the other lines as they are. Going low first guarantees a rising
  // edge even when the lines were already high.
  void HostTrigger() {
    const uint8_t d = sim->In(Base);
    Data(d & ~HostTriggerLines);
    Data(d | HostTriggerLines);
  }
  void ClockPulse() {
    const uint8_t d = sim->In(Base);
    Data(d & ~D2HostClock);
    Data(d | D2HostClock);
  }
  // The read-out: D1 = 0 / D7 = 1, then nibble pairs and one strobe each.
  std::vector<uint8_t> ReadOut(int count, bool reset) {
    uint8_t d = static_cast<uint8_t>((sim->In(Base) & ~D1Arm) | D7ReadOut);
    Data(d);
    // A reset starts the read-out at cell 0, where a triggered fill begins. Without it reading
    // starts at the current counter, which a stopped ring needs because its oldest sample lies
    // there.
    if (reset) {
      Data(d | D6Reset);
      Data(d & ~D6Reset);
      d &= ~D6Reset;
    }
    const uint8_t c = sim->In(Base + ControlOffset);
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
      // D0 low selects the low nibble and D0 high the high one. The strobe rises between the two
      // reads, but the counter moves only when it falls, so both nibbles belong to the same cell.
      Data(d & ~D0NibbleSelect);
      const uint8_t first = Status();
      Control(c | C0Strobe);
      Data(d | D0NibbleSelect);
      const uint8_t second = Status();
      out.push_back(DecodeSample(first, second));
      Control(c & ~C0Strobe);
    }
    return out;
  }

  std::unique_ptr<TickClock> clock = MakeVirtualClock(DefaultVirtualStart());
  SimPanel panel_;
  // Declared after the clock and panel_, so it is destroyed before the two things it was built to
  // use.
  std::unique_ptr<SimAdapter> sim;
};

TEST_F(SimTest, RegistersLatchAndOtherAddressesFloat) {
  Make({});
  EXPECT_EQ(sim->In(Base), SimPowerOnData);
  EXPECT_EQ(sim->In(Base + 2), SimPowerOnControl);
  Data(0x5A);
  Control(0x35);
  EXPECT_EQ(sim->In(Base), 0x5A);
  EXPECT_EQ(sim->In(Base + 2), 0x35);
  // 0x377 and 0x37B lie just outside the adapter's three registers. Writes there must not reach
  // the latches, which the re-read of 0x5A below confirms.
  for (uint16_t other : {0x278, 0x27A, 0x3BC, 0x37B, 0x377}) {
    sim->Out(other, 0x00);
    EXPECT_EQ(sim->In(other), 0xFF) << other;
  }
  EXPECT_EQ(sim->In(Base), 0x5A);
  EXPECT_EQ(Status() & 0x0F, 0x07);  // bits 0..2 idle high, not ready
}

TEST_F(SimTest, NibblesComeOutWithBusyInverted) {
  Make(Parsed("dc:0.2"));  // 128 + 0.2 * 256 = 179.2 -> 0xB3
  Arm();
  // At 1 us per sample the timeout takes about 32.8 ms and the fill as long again, 65.5 ms in all,
  // so 100 ms is enough.
  After(0.1);  // no crossing: the auto trigger after 32767 periods, then the fill
  ASSERT_TRUE(Status() & S3Ready);
  EXPECT_DOUBLE_EQ(sim->TriggerSeconds(), sim->CellSeconds(0));
  EXPECT_NEAR(sim->TriggerSeconds(), SimAutoTriggerPeriods * 1e-6, 1e-5);
  Data(0xA8);  // read-out levels, D0 = 0
  // The low nibble 3 gives 0x30, inverting the top bit makes it 0xB0, and the ready bit with the
  // three idle bits gives 0xBF. The high nibble B gives 0x3F in the same way.
  EXPECT_EQ(Status(), 0x0F | ((0x3 << 4) ^ 0x80));
  Data(0xA9);
  EXPECT_EQ(Status(), 0x0F | ((0xB << 4) ^ 0x80));
  EXPECT_EQ(DecodeSample(0xBF, 0x3F), 0xB3);
  std::vector<uint8_t> record = ReadOut(SimMemorySize, true);
  EXPECT_EQ(record, std::vector<uint8_t>(SimMemorySize, 0xB3));
}

TEST_F(SimTest, StartModeTriggersOnARisingCrossingAndFillsAtThePeriod) {
  const SimSignal signal = Parsed("sine:7k,amp=0.4,offset=0.05");
  Make(signal, {0.002, 1, false});
  After(0.000123);
  Arm();
  EXPECT_FALSE(Status() & S3Ready);
  // At 2 us per sample the fill takes 65.5 ms. A timeout trigger would finish only near 131 ms, so
  // being ready by 80 ms proves that the signal triggered it.
  After(0.08);
  ASSERT_TRUE(Status() & S3Ready);
  const double t = sim->TriggerSeconds(), period = sim->Panel().SamplePeriodMs / 1000.0;
  const double level = SimTriggerLevel(signal, 1);
  EXPECT_LT(SimSample(signal, 1, t - period), level);
  EXPECT_GE(SimSample(signal, 1, t), level);
  EXPECT_LT(t - 0.000123, 1 / 7000.0 + period);  // the first crossing after arming
  const std::vector<uint8_t> record = ReadOut(SimMemorySize, true);
  for (int i = 0; i < SimMemorySize; ++i) {
    // Exact equality requires cell times equal to t + i * period. Adding the period up step by
    // step would drift in the last bits.
    ASSERT_EQ(sim->CellSeconds(i), t + i * period) << i;
    ASSERT_EQ(record[i], SimSample(signal, 1, t + i * period)) << i;
  }
}

TEST_F(SimTest, HostTriggerStartsTheFillAtOnce) {
  Make(Parsed("sine:1000"));
  After(0.0002);  // past a crossing, so only the host can trigger now
  Arm();
  const double armed = clock->Seconds();
  // The clock stands still between Arm and this call, so the trigger time must equal the arming
  // time exactly.
  HostTrigger();
  EXPECT_EQ(sim->TriggerSeconds(), armed);
}

TEST_F(SimTest, StopModeRingStopsOnTheHostTriggerAtTheOldestSample) {
  const SimSignal signal = Parsed("triangle:3k");
  Make(signal, {0.001, 2, true});
  Arm();
  // 50 ms at 1 us is about 50000 samples in a ring of 32767, so it has wrapped once and the oldest
  // cell is not cell 0.
  After(0.05);
  EXPECT_FALSE(Status() & S3Ready);
  const double stop = clock->Seconds();
  HostTrigger();
  ASSERT_TRUE(Status() & S3Ready);
  const int oldest = sim->Counter();
  EXPECT_NE(oldest, 0);  // the ring went round
  // No reset here: it would set the counter to 0 and lose the position of the oldest sample.
  const std::vector<uint8_t> record = ReadOut(SimMemorySize, false);
  for (int j = 0; j < SimMemorySize; ++j) {
    const double t = sim->CellSeconds((oldest + j) % SimMemorySize);
    ASSERT_EQ(record[j], SimSample(signal, 2, t)) << j;
    if (j > 0) {
      ASSERT_NEAR(t - sim->CellSeconds((oldest + j - 1) % SimMemorySize), 1e-6, 1e-12) << j;
    }
  }
  const double newest = sim->CellSeconds((oldest + SimMemorySize - 1) % SimMemorySize);
  EXPECT_LE(newest, stop);
  EXPECT_GT(newest, stop - 1e-6);
  EXPECT_EQ(sim->Counter(), oldest);  // 32767 strobes: once round
}

TEST_F(SimTest, HostClockTakesOneSampleAtEachPulse) {
  // Pulses a quarter cycle apart sample the middle, the peak, the middle and the trough, so a
  // shifted or repeated sample shows.
  const SimSignal signal = Parsed("sine:1,amp=0.45");
  for (bool stop : {false, true}) {
    Make(signal, {0.001, 1, stop});
    Arm();
    std::vector<double> times;
    for (int k = 0; k < 4; ++k) {
      times.push_back(clock->Seconds());
      ClockPulse();
      After(0.25);
    }
    // The panel period is 1 us and a full second has passed, so a count of 4 shows that only the
    // pulses advance the counter.
    EXPECT_EQ(sim->Counter(), 4);
    const std::vector<uint8_t> record = ReadOut(4, false);  // read-out starts at the first pulse
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(sim->CellSeconds(k), times[k]) << stop << k;
      EXPECT_EQ(record[k], SimSample(signal, 1, times[k])) << stop << k;
    }
    // Cell 4 has either never been written or holds a sample older than the first pulse.
    EXPECT_TRUE(std::isnan(sim->CellSeconds(4)) || sim->CellSeconds(4) < times[0]) << stop;
  }
}

TEST_F(SimTest, StrobesAdvanceTheCounterAndResetClearsIt) {
  Make({});
  Control(0);
  Control(C0Strobe);
  EXPECT_EQ(sim->Counter(), 0);  // a strobe counts when it ends
  Control(0);
  EXPECT_EQ(sim->Counter(), 1);
  // One strobe has already counted, so the loop starts at 1 and adds 32766 to reach the wrap.
  for (int i = 1; i < SimMemorySize; ++i) Control(C0Strobe), Control(0);
  EXPECT_EQ(sim->Counter(), 0);  // wraps at 32767
  Control(C0Strobe), Control(0), Control(C0Strobe), Control(0);
  Data(D6Reset);
  EXPECT_EQ(sim->Counter(), 2);  // a reset acts on the falling edge
  Data(0);
  EXPECT_EQ(sim->Counter(), 0);
}

// Period, range and mode given in the signal text win over the panel. The second adapter has none
// of them in its text and follows the callback.
TEST_F(SimTest, PinnedPanelOverridesTheCallback) {
  Make(Parsed("sine,period=0.01,range=5,mode=stop"), {0.001, 1, false});
  Arm();
  EXPECT_EQ(sim->Panel().SamplePeriodMs, 0.01);
  EXPECT_EQ(sim->Panel().FullScaleVolts, 5);
  EXPECT_TRUE(sim->Panel().StopMode);
  panel_ = {0.5, 20, true};
  Make(Parsed("sine"), panel_);
  Arm();
  EXPECT_EQ(sim->Panel().SamplePeriodMs, 0.5);
  EXPECT_EQ(sim->Panel().FullScaleVolts, 20);
}

TEST_F(SimTest, NoiseIsDeterministicAndBounded) {
  auto capture = [&](const std::string& text) {
    // A fresh clock gives each capture the same sample times, so only the text can make records
    // differ. Make must follow at once, as the previous adapter was built on the clock just
    // replaced.
    clock = MakeVirtualClock(DefaultVirtualStart());
    Make(Parsed(text));
    Arm();
    HostTrigger();
    After(0.05);
    return ReadOut(SimMemorySize, true);
  };
  const std::vector<uint8_t> a = capture("noise,amp=0.2"), b = capture("noise,amp=0.2"),
                             c = capture("noise,amp=0.2,seed=7");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  int low = 255, high = 0;
  for (uint8_t v : a) low = std::min<int>(low, v), high = std::max<int>(high, v);
  // An amplitude of 0.2 V on the 1 V range is 51.2 steps, rounded up to 52 for the bounds.
  EXPECT_GE(low, 128 - 52);
  EXPECT_LE(high, 128 + 52);
  EXPECT_LT(low, 128 - 45);  // it does spread over its range
  EXPECT_GT(high, 128 + 45);
}

// The sample is 128 + volts * 256 / range, rounded and held within 0 to 255. 0.2 V on range 2
// gives 153.6, so 154, while 0.6 V on range 1 would give 281.6 and stops at 255.
TEST(SimSignal, VoltsBecomeStepsThroughTheRange) {
  struct Case {
    const char* Text;
    int Range;
    double Seconds;
    int Sample;
  } cases[] = {
      {"dc:0.2", 1, 0, 179},    {"dc:0.2", 2, 0, 154},        {"dc:0.6", 1, 0, 255},
      {"dc:-1", 1, 0, 0},       {"dc", 1, 0, 128},            {"sine:1000", 1, 0.00025, 218},
      {"sine:1000", 1, 0.00075, 38},  {"square:50", 1, 0.001, 218}, {"square:50", 1, 0.011, 38},
      {"triangle:1,amp=0.25", 1, 0.125, 160}, {"sawtooth:1,amp=0.25", 1, 0.75, 96},
      {"dc:0.1,noise=0", 1, 0, 154}, {"sine:1000,range=1", 0, 0, 128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SimSample(Parsed(c.Text), c.Range, c.Seconds), c.Sample) << c.Text << " @" << c.Seconds;
}

TEST(SimSignal, ParsesEverySetting) {
  const SimSignal d = Parsed("");
  EXPECT_EQ(d.Kind, SimSignal::Shape::Sine);
  EXPECT_EQ(d.FrequencyHz, 10000);  // five cycles in 500 samples of 1 us
  // Settings absent from the text stay unset rather than taking a default, which leaves them to
  // the panel.
  EXPECT_FALSE(d.PeriodMs || d.RangeVolts || d.StopMode);
  const SimSignal s = Parsed("square:2.5k,amp=0.3,offset=-0.1,noise=0.05,seed=9,period=0.02,range=10,mode=start");
  EXPECT_EQ(s.Kind, SimSignal::Shape::Square);
  EXPECT_EQ(s.FrequencyHz, 2500);
  EXPECT_EQ(s.Amplitude, 0.3);
  EXPECT_EQ(s.Offset, -0.1);
  EXPECT_EQ(s.NoiseLevel, 0.05);
  EXPECT_EQ(s.Seed, 9u);
  EXPECT_EQ(*s.PeriodMs, 0.02);
  EXPECT_EQ(*s.RangeVolts, 10);
  EXPECT_FALSE(*s.StopMode);
  EXPECT_EQ(Parsed("sawtooth:1M").FrequencyHz, 1e6);
  // The shape may be left out: a first item that is a setting leaves the sine in place.
  EXPECT_EQ(Parsed("amp=0.1").Kind, SimSignal::Shape::Sine);
  EXPECT_EQ(Parsed("noise").Kind, SimSignal::Shape::Noise);
}

// The message must quote the offending item alone, not the whole text. Zero is refused for range
// and period, and a fraction for range and seed.
TEST(SimSignal, ErrorsNameTheBadItem) {
  struct Case {
    const char* Text;
    const char* Named;
  } cases[] = {
      {"sin:1000", "'sin'"},          {"sine:abc", "'sine:abc'"},     {"sine:-5", "'sine:-5'"},
      {"sine,amp=x", "'amp=x'"},      {"sine,amp=-1", "'amp=-1'"},    {"sine,volume=3", "'volume=3'"},
      {"sine,,amp=1", "empty item"},  {"noise:3", "'noise:3'"},       {"dc:high", "'dc:high'"},
      {"sine,mode=auto", "'mode=auto'"}, {"sine,range=0", "'range=0'"}, {"sine,period=0", "'period=0'"},
      {"sine,seed=1.5", "'seed=1.5'"},  {"sine,range=2.5", "'range=2.5'"},
  };
  for (const Case& c : cases) {
    SimSignal s;
    std::string error;
    EXPECT_FALSE(ParseSimSignal(c.Text, s, error)) << c.Text;
    EXPECT_NE(error.find(c.Named), std::string::npos) << c.Text << ": " << error;
  }
}

}  // namespace
}  // namespace virn
