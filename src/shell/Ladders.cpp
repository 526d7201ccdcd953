#include "shell/Ladders.h"

#include "shell/Program.h"
#include "shell/Real48.h"

namespace virn {

namespace {
constexpr int16_t VoltsLadder[] = {1, 2, 5, 10, 20, 50};
constexpr int VoltsSteps = sizeof VoltsLadder / sizeof VoltsLadder[0];

// Period ladder in microseconds (period x 1000, rounded) and the decimal
// periods the keys store.
struct PeriodStep {
  long Micro;
  double Longer, Shorter;
};
constexpr PeriodStep PeriodLadder[] = {
    {1, 0.002, 0.001}, {2, 0.005, 0.001}, {5, 0.01, 0.002}, {10, 0.02, 0.005}, {20, 0.05, 0.01},
    {50, 0.1, 0.02},   {100, 0.2, 0.05},  {200, 0.5, 0.1},  {500, 1.0, 0.2},   {1000, 1.0, 0.5},
};
constexpr double LoggingPeriodMs = 2.0;  // longer periods come from data logging or a file
constexpr double TopPeriodMs = 1.0, BottomPeriodMs = 0.001;
constexpr double LadderSearchLimit = 1e9;  // |n| beyond it matches no step

constexpr int16_t FullWindow = 500;
constexpr int16_t FineStep = 50, CoarseStep = 500;
constexpr int16_t NarrowestWindow = 50;

const PeriodStep* FindPeriod(double periodMs) {
  // A period far below the ladder (a large negative value from a settings
  // file, or not a number) has no integer n: it is "any other n".
  const double micro = RoundToReal48(periodMs * 1000.0);
  if (!(micro > -LadderSearchLimit && micro < LadderSearchLimit)) return nullptr;
  const long n = RoundHalfEven(micro);
  for (const PeriodStep& step : PeriodLadder)
    if (step.Micro == n) return &step;
  return nullptr;
}
}  // namespace

int16_t VoltsStepUp(int16_t volts) {
  for (int i = 0; i < VoltsSteps; ++i)
    if (VoltsLadder[i] == volts) return VoltsLadder[i + 1 < VoltsSteps ? i + 1 : i];
  return VoltsLadder[VoltsSteps - 1];
}

int16_t VoltsStepDown(int16_t volts) {
  for (int i = 0; i < VoltsSteps; ++i)
    if (VoltsLadder[i] == volts) return VoltsLadder[i > 0 ? i - 1 : 0];
  return VoltsLadder[0];
}

double PeriodStepLonger(double periodMs) {
  if (periodMs > LoggingPeriodMs) return RoundToReal48(TopPeriodMs);
  const PeriodStep* step = FindPeriod(periodMs);
  return RoundToReal48(step ? step->Longer : TopPeriodMs);
}

double PeriodStepShorter(double periodMs) {
  if (periodMs > LoggingPeriodMs) return RoundToReal48(BottomPeriodMs);
  const PeriodStep* step = FindPeriod(periodMs);
  return RoundToReal48(step ? step->Shorter : BottomPeriodMs);
}

int16_t WidenWindow(int16_t width, int16_t lastIndex) {
  if (width < FullWindow) return static_cast<int16_t>(width + FineStep);
  if (width < lastIndex - FullWindow) return static_cast<int16_t>(width + CoarseStep);
  return width;
}

int16_t NarrowWindow(int16_t width) {
  if (width > FullWindow) return static_cast<int16_t>(width - CoarseStep);
  if (width > NarrowestWindow) return static_cast<int16_t>(width - FineStep);
  return width;
}

void ClampWindow(int16_t& start, int16_t& width, int16_t lastIndex) {
  auto clampStart = [&] {
    if (start > lastIndex - width) start = static_cast<int16_t>(lastIndex - width);
    if (start < 0) start = 0;
  };
  clampStart();
  bool widthReset = false;
  if (width > lastIndex) width = FullWindow, widthReset = true;
  if (width < NarrowestWindow) width = FullWindow, widthReset = true;
  // A width reset to 500 may leave the start too close to the end of the
  // record; the start is brought back so the window never reads past it.
  if (widthReset) clampStart();
}

void StepChannelAndDisplay(int16_t& activeChannel, uint8_t& displayMode) {
  ++activeChannel;
  if (activeChannel > 2) {
    activeChannel = 1;
    if (displayMode == 0)
      displayMode = 1;
    else if (displayMode == 1)
      displayMode = 2;
    else if (displayMode == 2)
      displayMode = 0;
  }
}

uint16_t NextPortBase(uint16_t base) {
  switch (base) {
    case Lpt1Base:
      return Lpt2Base;
    case Lpt2Base:
      return MdpaBase;
    default:
      return Lpt1Base;
  }
}

int16_t HostClockFromText(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > 32767) return 0;
  return static_cast<int16_t>(value);
}

}  // namespace virn
