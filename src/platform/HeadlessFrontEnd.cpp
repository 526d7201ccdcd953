// The front end without a window: nothing shown, no keys of its own (they
// come from a key script), no sound.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/FrontEnd.h"

namespace virn {

namespace {

// A wait never sleeps longer than this, so a caller polling on a virtual
// clock stays responsive to signals.
constexpr double LongestWaitSeconds = 0.05;

class HeadlessFrontEnd : public FrontEnd {
 public:
  bool Open(std::string& /*reason*/) override { return true; }
  void Close() override {}
  void Present(const Surface& /*surface*/) override {}
  void Pump(Keyboard& /*keyboard*/) override {}
  void WaitForEvent(double seconds) override {
    if (!(seconds > 0)) return;
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::min(seconds, LongestWaitSeconds)));
  }
  bool Headless() const override { return true; }
  Speaker& Audio() override { return speaker_; }

 private:
  CountingSpeaker speaker_;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd() { return std::make_unique<HeadlessFrontEnd>(); }

}  // namespace virn
