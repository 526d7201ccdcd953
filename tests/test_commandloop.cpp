// The command loop, driven through its own key handling, and its pure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "TestRig.h"
#include "shell/CommandLoop.h"
#include "shell/Ladders.h"
#include "shell/Real48.h"

namespace virn::test {
namespace {

// Starts a program on the default settings and runs the loop on `keys`,
// which end with Q.
void RunKeys(TestRig& rig, const std::string& keys) {
  // Start comes before the keys are queued. Tests that must change the program between start-up
  // and the loop do these three steps themselves, because state set before Start could be
  // overwritten by it.
  rig.Start();
  rig.Type(keys);
  CommandLoop(*rig.P);
}

// A count of zero gives an empty string, which the case of no W presses relies on.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

struct WindowCase {
  const char* Keys;
  int16_t Start, Width;
};

class WindowKeys : public ::testing::TestWithParam<WindowCase> {};

// The last start is the last sample index less the width: 32766 - 500 = 32266, or 4095 - 4000 = 95
// for the widest window in the 4K record. Angle brackets, comma and full stop move by at most 50
// and square brackets by 500, and a move past either end stops at that end.
TEST_P(WindowKeys, MoveAndResizeWithinTheRecord) {
  TestRig rig;
  RunKeys(rig, GetParam().Keys);
  EXPECT_EQ(rig.P->WindowStart, GetParam().Start);
  EXPECT_EQ(rig.P->WindowWidth, GetParam().Width);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowKeys,
    ::testing::Values(WindowCase{"Q", 0, 500}, WindowCase{"{HOME}<Q", 0, 500},
                      WindowCase{"{HOME},Q", 0, 500}, WindowCase{"{END}Q", 32266, 500},
                      WindowCase{"{END}>Q", 32266, 500}, WindowCase{"{END}.Q", 32266, 500},
                      WindowCase{">>Q", 100, 500}, WindowCase{">><Q", 50, 500},
                      WindowCase{"]]Q", 1000, 500}, WindowCase{"]][Q", 500, 500},
                      WindowCase{"[Q", 0, 500}, WindowCase{"{END}]Q", 32266, 500},
                      WindowCase{"B1+++++++Q", 0, 4000}, WindowCase{"B1++++++++Q", 0, 4000},
                      WindowCase{"B1++++++Q", 0, 3500}, WindowCase{"---------Q", 0, 50},
                      WindowCase{"----------Q", 0, 50}, WindowCase{"--------Q", 0, 100},
                      WindowCase{"-+Q", 0, 500}, WindowCase{"+-Q", 0, 500},
                      WindowCase{"B1{END}Q", 3595, 500}, WindowCase{"B1+++++++{END}Q", 95, 4000}));

// Sixty steps of 500 put the window at 30000, far beyond the 4K record, so choosing that size must
// pull it back to 4095 - 500 = 3595.
TEST(CommandLoop, BufferSizeOneMovesALateWindowIntoTheShortRecord) {
  TestRig rig;
  RunKeys(rig, Repeat("]", 60) + "B1Q");
  EXPECT_EQ(rig.P->Channels[1].LastSampleIndex, 4095);
  EXPECT_EQ(rig.P->WindowStart, 3595);
}

// The trace window of page 0, pixel by pixel.
std::vector<uint8_t> TraceWindow(const TestRig& rig) {
  std::vector<uint8_t> window;
  for (int y = 1; y <= 256; ++y)
    for (int x = 1; x <= 500; ++x) window.push_back(rig.Screen.Pixel(0, x, y));
  return window;
}

TEST(CommandLoop, BufferSizeClampsBeforeDrawingANarrowLateWindow) {
  // Dual display, so channel 2's samples show where B drew the window from.
  TestRig rig;
  rig.Start();
  // Neighbouring samples differ by 7 and the pattern repeats every 256 samples. The wrong start,
  // 32716, is 450 samples from the right one, which is no multiple of 256, so drawing from it
  // would give a different picture.
  for (int i = 0; i < SampleBlockSize; ++i)
    rig.P->Channels[2].SampleBuffer[i] = static_cast<uint8_t>(i * 7);
  std::vector<std::vector<uint8_t>> shots;
  rig.Keys->SetShotHandler([&](const std::string&) { shots.push_back(TraceWindow(rig)); });
  // 50 wide at 32716, then B makes it 500 wide: drawn from 32266 at once.
  rig.Type("WW" + Repeat("-", 9) + "{END}B7{SHOT:a}{ENTER}{SHOT:b}Q");
  CommandLoop(*rig.P);
  // Nine minus keys narrow 500 to 50, and END then gives 32766 - 50 = 32716. B restores the width
  // of 500, which no longer fits there, so the start has to drop to 32766 - 500 = 32266.
  EXPECT_EQ(rig.P->WindowWidth, 500);
  EXPECT_EQ(rig.P->WindowStart, 32266);
  // Stops the test before the indexing below if a shot is missing.
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[0] == shots[1]) << "B drew the window the next pass shows";
}

struct BufferCase {
  const char* Keys;
  int16_t LastSampleIndex, Width;
  bool Cleared;
};

class BufferKey : public ::testing::TestWithParam<BufferCase> {};

// Both channels hold 0x55 beforehand, so a cleared buffer can be told from an untouched one, and
// channel 2 shows that B affects the active channel alone. The leading minus in most rows sets the
// width to 450: finding 500 afterwards proves that B reset it, and finding 450 after ESC proves
// that it did not.
TEST_P(BufferKey, ClearsForEveryKeyButEsc) {
  TestRig rig;
  rig.Start();
  for (int c = 1; c <= 2; ++c)
    std::memset(rig.P->Channels[c].SampleBuffer.get(), 0x55, SampleBlockSize);
  rig.Type(GetParam().Keys);
  CommandLoop(*rig.P);
  const Program& p = *rig.P;
  EXPECT_EQ(p.Channels[1].LastSampleIndex, GetParam().LastSampleIndex);
  EXPECT_EQ(p.WindowWidth, GetParam().Width);
  const uint8_t expected = GetParam().Cleared ? 0 : 0x55;
  for (int i = 0; i < SampleBlockSize; ++i) ASSERT_EQ(p.Channels[1].SampleBuffer[i], expected) << i;
  for (int i = 0; i < SampleBlockSize; ++i) ASSERT_EQ(p.Channels[2].SampleBuffer[i], 0x55) << i;
  EXPECT_EQ(p.Channels[2].LastSampleIndex, 32766);
}

// Keys other than 1 to 3 and ESC select the full record, as 7 and 0 show. B1B4 first leaves the
// default size, so that the return to 32766 is really the work of the 4.
INSTANTIATE_TEST_SUITE_P(
    Table, BufferKey,
    ::testing::Values(BufferCase{"-B1Q", 4095, 500, true}, BufferCase{"-B2Q", 8191, 500, true},
                      BufferCase{"-B3Q", 16383, 500, true}, BufferCase{"B1B4Q", 32766, 500, true},
                      BufferCase{"-B7Q", 32766, 500, true}, BufferCase{"-b0Q", 32766, 500, true},
                      BufferCase{"-B{ESC}Q", 32766, 450, false}));

TEST(CommandLoop, BufferPromptOnTheMessageLine) {
  TestRig rig;
  std::string shown;
  rig.Keys->SetShotHandler([&](const std::string&) { shown = rig.TextAt(0, 43, 1, 80); });
  RunKeys(rig, "B{SHOT:a}{ESC}Q");
  const std::string prompt = "Select buffer size : (1)-4K  (2)-8K  (3)-16K  (4)-32K   ESC-Exit";
  EXPECT_EQ(shown, std::string(39 - prompt.size() / 2, ' ') + prompt +
                       std::string(41 - prompt.size() / 2, ' '));
  EXPECT_EQ(rig.TextAt(0, 43, 1, 80), std::string(80, ' '));
}

struct ChannelCase {
  int Presses;
  int16_t Channel;
  uint8_t Mode;
};

class ChannelKey : public ::testing::TestWithParam<ChannelCase> {};

// Each press switches between channels 1 and 2, and the display mode advances when the channel
// returns to 1. Two channels and three modes make a cycle of six presses.
TEST_P(ChannelKey, StepsChannelThenDisplay) {
  TestRig rig;
  RunKeys(rig, Repeat("W", GetParam().Presses) + "Q");
  EXPECT_EQ(rig.P->ActiveChannel, GetParam().Channel);
  EXPECT_EQ(rig.P->DisplayMode, GetParam().Mode);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelKey,
                         ::testing::Values(ChannelCase{0, 1, 0}, ChannelCase{1, 2, 0},
                                           ChannelCase{2, 1, 1}, ChannelCase{3, 2, 1},
                                           ChannelCase{4, 1, 2}, ChannelCase{5, 2, 2},
                                           ChannelCase{6, 1, 0}));

// The step from channel 2 to 1 is the one that normally advances the mode, so starting there shows
// that a mode outside 0 to 2 is kept while the channel still changes.
TEST(Ladders, ChannelStepLeavesAnUnknownModeAlone) {
  int16_t channel = 2;
  uint8_t mode = 7;
  StepChannelAndDisplay(channel, mode);
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(mode, 7);
}

struct ClockCase {
  const char* Keys;
  int16_t Seconds;
  int Tones;
};

class HostClockKey : public ::testing::TestWithParam<ClockCase> {};

// The field takes two characters: the third digit of 123 is refused with a tone and 12 is stored.
// ESC stores 0 even over an earlier 5, and -5 is accepted although the prompt names 1 to 99.
TEST_P(HostClockKey, TakesTheTypedInteger) {
  TestRig rig;
  RunKeys(rig, GetParam().Keys);
  EXPECT_EQ(rig.P->HostClockSeconds, GetParam().Seconds);
  EXPECT_EQ(rig.Sound.Tones, GetParam().Tones);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostClockKey,
    ::testing::Values(ClockCase{"C7{ENTER}Q", 7, 0}, ClockCase{"Cab{ENTER}Q", 0, 0},
                      ClockCase{"C{ESC}Q", 0, 0}, ClockCase{"C{ENTER}Q", 0, 0},
                      ClockCase{"C99{ENTER}Q", 99, 0}, ClockCase{"c123{ENTER}Q", 12, 1},
                      ClockCase{"C5{ENTER}C{ESC}Q", 0, 0}, ClockCase{"C-5{ENTER}Q", -5, 0}));

TEST(CommandLoop, HostClockPromptAndTypingOnTheMessageLine) {
  TestRig rig;
  std::string shown;
  rig.Keys->SetShotHandler([&](const std::string&) { shown = rig.TextAt(0, 43, 1, 80); });
  RunKeys(rig, "C4{SHOT:a}2{ENTER}Q");
  const std::string prompt = "Enter a value for the HOST clock (1-99 seconds) : ";
  // The prompt has 50 characters, so centring starts it at offset 39 - 25 = 14. The two extra
  // characters are the typed 4 and the 0xDB block right after it.
  EXPECT_EQ(shown.substr(14, prompt.size() + 2), prompt + "4\xDB");
  EXPECT_EQ(rig.P->HostClockSeconds, 42);
}

struct ToggleCase {
  const char* Keys;
  int16_t GraticuleOn, HostTrigger, StopMode1, StopMode2;
};

class ToggleKeys : public ::testing::TestWithParam<ToggleCase> {};

// The default settings load the graticule as 1, not -1, so rows without G still expect 1.
// Switching it off and on again leaves -1, which means code that tests for on must accept both
// values. Stop mode belongs to the active channel, hence the W before M in one row.
TEST_P(ToggleKeys, StoreMinusOneForOn) {
  TestRig rig;
  RunKeys(rig, GetParam().Keys);
  EXPECT_EQ(rig.P->GraticuleOn, GetParam().GraticuleOn);
  EXPECT_EQ(rig.P->HostTrigger, GetParam().HostTrigger);
  EXPECT_EQ(rig.P->Channels[1].StopMode, GetParam().StopMode1);
  EXPECT_EQ(rig.P->Channels[2].StopMode, GetParam().StopMode2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToggleKeys,
    ::testing::Values(ToggleCase{"GQ", 0, 0, 0, 0}, ToggleCase{"GgQ", -1, 0, 0, 0},
                      ToggleCase{"TQ", 1, -1, 0, 0}, ToggleCase{"TtQ", 1, 0, 0, 0},
                      ToggleCase{"MQ", 1, 0, -1, 0}, ToggleCase{"WMQ", 1, 0, 0, -1},
                      ToggleCase{"MmQ", 1, 0, 0, 0}));

// On channel 1, LEFT lengthens the period from 0.001 through 0.002 to 0.005, and UP climbs from 1
// through 2 and 5 to 10 volts. Channel 2 is already at the bottom of both ladders, so DOWN and
// RIGHT change nothing. The periods are compared as rounded Real48 values, because that is how
// they are stored.
TEST(CommandLoop, ArrowKeysStepTheActiveChannel) {
  TestRig rig;
  RunKeys(rig, "{LEFT}{LEFT}{UP}{UP}{UP}W{DOWN}{RIGHT}Q");
  EXPECT_EQ(rig.P->Channels[1].SamplePeriodMs, RoundToReal48(0.005));
  EXPECT_EQ(rig.P->Channels[1].FullScaleVolts, 10);
  EXPECT_EQ(rig.P->Channels[2].SamplePeriodMs, RoundToReal48(0.001));
  EXPECT_EQ(rig.P->Channels[2].FullScaleVolts, 1);
}

TEST(CommandLoop, PortChangeGivesBackAndTakesTheNext) {
  TestRig rig;
  rig.Start();
  // Two different values, set after Start, show which saved byte goes to which register.
  rig.P->SavedDataPortValue = 0x21;
  rig.P->SavedControlPortValue = 0x0C;
  rig.Type("AQ");
  CommandLoop(*rig.P);
  const Program& p = *rig.P;
  EXPECT_EQ(p.PortBase, 0x278);
  EXPECT_EQ(p.StatusPort, 0x279);
  EXPECT_EQ(p.ControlPort, 0x27A);
  const std::vector<PortAccess> change = {
      {true, 0x378, 0x21}, {true, 0x37A, 0x0C}, {false, 0x278, 0xFF}, {false, 0x27A, 0xFF}};
  // The four accesses must stand together and in this order: the old port gets its saved data and
  // control bytes back before the new port's registers are read. A search is used because the log
  // also holds the accesses of the rest of the run.
  auto at = std::search(rig.Io->Log.begin(), rig.Io->Log.end(), change.begin(), change.end());
  EXPECT_NE(at, rig.Io->Log.end());
}

TEST(CommandLoop, PortCycle) {
  for (const auto& [keys, base] :
       {std::pair{"AQ", 0x278}, std::pair{"AAQ", 0x3BC}, std::pair{"aaaQ", 0x378}}) {
    TestRig rig;
    RunKeys(rig, keys);
    EXPECT_EQ(rig.P->PortBase, base) << keys;
  }
  // A base outside the cycle leads to 0x378, so an unexpected value cannot keep the key from
  // working.
  EXPECT_EQ(NextPortBase(0x123), 0x378);
}

TEST(CommandLoop, RetrieveWarnsInStopModeOnly) {
  for (bool stop : {false, true}) {
    TestRig rig;
    std::string shown;
    rig.Keys->SetShotHandler([&](const std::string&) { shown = rig.TextAt(0, 43, 1, 80); });
    // The x answers the warning's wait for a key; without it the Q would be taken as that answer
    // and the loop would not see it.
    RunKeys(rig, stop ? "MR{SHOT:a}xQ" : "R{SHOT:a}Q");
    EXPECT_EQ(rig.Sound.Bells, stop ? 1 : 0);
    const std::string warning =
        "WARNING-Data may not be valid when retrieving in STOP mode. Press any key...";
    // Comparing with the flag checks both directions: the warning is present in stop mode and
    // absent otherwise.
    EXPECT_EQ(shown.find(warning) != std::string::npos, stop) << shown;
  }
}

// Screens after a run, for comparing two runs pixel by pixel.
std::vector<uint8_t> Pages(const TestRig& rig) {
  // Copies every page in full, so a difference on the hidden page counts too.
  std::vector<uint8_t> out;
  for (int page = 0; page < PageCount; ++page)
    out.insert(out.end(), rig.Screen.PageData(page),
               rig.Screen.PageData(page) + ScreenWidth * ScreenHeight);
  return out;
}

TEST(CommandLoop, UnboundKeysDoNothing) {
  TestRig plain;
  RunKeys(plain, "Q");
  TestRig busy;
  RunKeys(busy, "{F1}{F12}{PGUP}{INS}{DEL}9 zxyZ{ESC}{TAB}!#Q");
  EXPECT_EQ(busy.Sound.Bells, 0);
  EXPECT_EQ(busy.Sound.Tones, 0);
  // Compared inside EXPECT_TRUE so that a mismatch does not print the pixel data of whole pages.
  EXPECT_TRUE(Pages(plain) == Pages(busy));
  const Program &a = *plain.P, &b = *busy.P;
  EXPECT_EQ(a.WindowStart, b.WindowStart);
  EXPECT_EQ(a.WindowWidth, b.WindowWidth);
  EXPECT_EQ(a.ActiveChannel, b.ActiveChannel);
  EXPECT_EQ(a.Channels[1].SamplePeriodMs, b.Channels[1].SamplePeriodMs);
}

// The W comes first, so the later M and B act on channel 2, and the 8K size is expected there.
// Equal pixels on all pages also cover the toggles, which are not compared one by one.
TEST(CommandLoop, LowerCaseLettersActLikeCapitals) {
  TestRig upper, lower;
  RunKeys(upper, "WGTMB2Q");
  RunKeys(lower, "wgtmb2q");
  EXPECT_TRUE(Pages(upper) == Pages(lower));
  EXPECT_EQ(lower.P->ActiveChannel, 2);
  EXPECT_EQ(lower.P->Channels[2].LastSampleIndex, 8191);
}

TEST(CommandLoop, SetUpFillsTheXyTableAndClearsIoFailed) {
  TestRig rig;
  rig.Start();
  // Set after Start, so the 0 found later must come from the loop's own set-up.
  rig.P->IoFailed = 1;
  rig.Type("Q");
  CommandLoop(*rig.P);
  EXPECT_EQ(rig.P->IoFailed, 0);
  EXPECT_EQ(rig.P->XyColumnTable[0], 1);
  EXPECT_EQ(rig.P->XyColumnTable[1], 3);
  // The table maps a sample value to a column as (384 + 500 x value) >> 8. Value 0 gives 1, value
  // 128 gives 64384 >> 8 = 251 and value 255 gives 127884 >> 8 = 499, so all columns stay within
  // the 500-wide trace window.
  EXPECT_EQ(rig.P->XyColumnTable[128], (384 + 500 * 128) >> 8);
  EXPECT_EQ(rig.P->XyColumnTable[255], 499);
}

TEST(CommandLoop, NavigationLeavesTheTraceUntilEnter) {
  TestRig rig;
  rig.Start();
  // The samples repeat every 256 and the key moves the window by 500, so the redrawn trace must
  // differ from the old one; a move by a multiple of 256 would look the same.
  for (int i = 0; i < SampleBlockSize; ++i)
    rig.P->Channels[1].SampleBuffer[i] = static_cast<uint8_t>(i);
  std::vector<std::vector<uint8_t>> shots;
  rig.Keys->SetShotHandler([&](const std::string&) { shots.push_back(TraceWindow(rig)); });
  rig.Type("{SHOT:a}]{SHOT:b}{ENTER}{SHOT:c}Q");
  CommandLoop(*rig.P);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(shots[0] == shots[1]);
  EXPECT_FALSE(shots[1] == shots[2]);
}

// Pure rules.

struct VoltsCase {
  int16_t Value, Up, Down;
};

class VoltsLadder : public ::testing::TestWithParam<VoltsCase> {};

// The ladder is 1, 2, 5, 10, 20, 50 and its ends hold. A value not on it, such as 3 or 100, goes
// to the top on a step up and to the bottom on a step down, whichever side it lies on.
TEST_P(VoltsLadder, Steps) {
  EXPECT_EQ(VoltsStepUp(GetParam().Value), GetParam().Up);
  EXPECT_EQ(VoltsStepDown(GetParam().Value), GetParam().Down);
}

INSTANTIATE_TEST_SUITE_P(Table, VoltsLadder,
                         ::testing::Values(VoltsCase{1, 2, 1}, VoltsCase{2, 5, 1},
                                           VoltsCase{5, 10, 2}, VoltsCase{10, 20, 5},
                                           VoltsCase{20, 50, 10}, VoltsCase{50, 50, 20},
                                           VoltsCase{3, 50, 1}, VoltsCase{0, 50, 1},
                                           VoltsCase{-1, 50, 1}, VoltsCase{100, 50, 1}));

struct PeriodCase {
  double Value, Longer, Shorter;
};

class PeriodLadder : public ::testing::TestWithParam<PeriodCase> {};

// Values off the table step to its ends, 1.0 and 0.001. That includes 1000 and 5000, the periods
// data logging leaves in a channel, as well as negative numbers and NaN. A small deviation is
// tolerated: 0.0014 steps as 0.001 does, while 0.0004 and 0.003 count as off the table.
TEST_P(PeriodLadder, StepsToStoredRealsOfTheTable) {
  const double value = RoundToReal48(GetParam().Value);
  EXPECT_EQ(PeriodStepLonger(value), RoundToReal48(GetParam().Longer));
  EXPECT_EQ(PeriodStepShorter(value), RoundToReal48(GetParam().Shorter));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeriodLadder,
    ::testing::Values(
        PeriodCase{0.001, 0.002, 0.001}, PeriodCase{0.002, 0.005, 0.001},
        PeriodCase{0.005, 0.01, 0.002}, PeriodCase{0.01, 0.02, 0.005}, PeriodCase{0.02, 0.05, 0.01},
        PeriodCase{0.05, 0.1, 0.02}, PeriodCase{0.1, 0.2, 0.05}, PeriodCase{0.2, 0.5, 0.1},
        PeriodCase{0.5, 1.0, 0.2}, PeriodCase{1.0, 1.0, 0.5}, PeriodCase{5000, 1.0, 0.001},
        PeriodCase{1000, 1.0, 0.001}, PeriodCase{2.0, 1.0, 0.001}, PeriodCase{2.0001, 1.0, 0.001},
        PeriodCase{0.0004, 1.0, 0.001}, PeriodCase{0.003, 1.0, 0.001},
        PeriodCase{0.0014, 0.002, 0.001}, PeriodCase{0, 1.0, 0.001}, PeriodCase{-1, 1.0, 0.001},
        PeriodCase{-1e30, 1.0, 0.001}, PeriodCase{-1.7e38, 1.0, 0.001},
        PeriodCase{std::numeric_limits<double>::quiet_NaN(), 1.0, 0.001}));

// Widths from 500 up grow in steps of 500 and smaller ones in steps of 50, so 450 widens to 500.
// Growth stops at the last full step inside the record, 4000 for 4095 and 32500 for 32766.
// Narrowing from 500 already uses the small step, and 50 is the floor.
TEST(Ladders, WidthLadder) {
  int16_t w = 500;
  std::vector<int16_t> widened;
  for (int i = 0; i < 9; ++i) widened.push_back(w = WidenWindow(w, 4095));
  EXPECT_EQ(widened, (std::vector<int16_t>{1000, 1500, 2000, 2500, 3000, 3500, 4000, 4000, 4000}));
  EXPECT_EQ(WidenWindow(450, 4095), 500);
  EXPECT_EQ(WidenWindow(32000, 32766), 32500);
  EXPECT_EQ(WidenWindow(32500, 32766), 32500);
  EXPECT_EQ(WidenWindow(31500, 32766), 32000);
  w = 500;
  std::vector<int16_t> narrowed;
  for (int i = 0; i < 10; ++i) narrowed.push_back(w = NarrowWindow(w));
  EXPECT_EQ(narrowed, (std::vector<int16_t>{450, 400, 350, 300, 250, 200, 150, 100, 50, 50}));
  EXPECT_EQ(NarrowWindow(1500), 1000);
}

struct ClampCase {
  int16_t Start, Width, Last, NewStart, NewWidth;
};

class WindowClamps : public ::testing::TestWithParam<ClampCase> {};

// A width under 50 or beyond the record becomes 500. The final start must suit that new width:
// 4070 with width 20 would fit in 4095, but with 500 it has to move to 3595. A start of 3595 is
// the last one kept, and 3596 is already pulled back.
TEST_P(WindowClamps, KeepTheWindowInTheRecord) {
  int16_t start = GetParam().Start, width = GetParam().Width;
  ClampWindow(start, width, GetParam().Last);
  EXPECT_EQ(start, GetParam().NewStart);
  EXPECT_EQ(width, GetParam().NewWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowClamps,
    ::testing::Values(ClampCase{0, 500, 32766, 0, 500}, ClampCase{-50, 500, 4095, 0, 500},
                      ClampCase{30000, 500, 4095, 3595, 500}, ClampCase{3595, 500, 4095, 3595, 500},
                      ClampCase{3596, 500, 4095, 3595, 500}, ClampCase{-32768, 50, 4095, 0, 50},
                      ClampCase{100, 8000, 4095, 0, 500}, ClampCase{100, 20, 4095, 100, 500},
                      ClampCase{4070, 20, 4095, 3595, 500}, ClampCase{0, 4095, 4095, 0, 4095},
                      ClampCase{0, 32000, 32766, 0, 32000}));

struct TextCase {
  const char* Text;
  int16_t Value;
};

class HostClockText : public ::testing::TestWithParam<TextCase> {};

// The whole text must be a number within 16 bits: a leading blank or a trailing letter gives 0,
// and 32768 gives 0 instead of wrapping to a negative value. Zero doubles as no clock rate, which
// data logging refuses.
TEST_P(HostClockText, DecimalIntegerOrZero) {
  EXPECT_EQ(HostClockFromText(GetParam().Text), GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(Table, HostClockText,
                         ::testing::Values(TextCase{"7", 7}, TextCase{"99", 99}, TextCase{"07", 7},
                                           TextCase{"", 0}, TextCase{"ab", 0}, TextCase{"7a", 0},
                                           TextCase{"-5", -5}, TextCase{"+3", 3}, TextCase{"-", 0},
                                           TextCase{" 7", 0}, TextCase{"32767", 32767},
                                           TextCase{"-32768", -32768}, TextCase{"32768", 0},
                                           TextCase{"\xCB", 0}));

}  // namespace
}  // namespace virn::test
