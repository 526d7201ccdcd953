// The BIOS keyboard buffer, fed by the front end and by the key script.
#include "platform/Keyboard.h"

#include <algorithm>

#include "platform/Signals.h"

namespace virn {

namespace {

constexpr uint8_t EscapeKey = 27;
// How long an idle poll on the real clock sleeps, so that a busy key test
// never spins a core.
constexpr double KeyTestSleepSeconds = 0.0005;
// Longest single sleep of a blocked read, so window events and signals are
// seen promptly.
constexpr double BlockedReadSleepSeconds = 0.05;
// A blocked read with nothing scripted waits on the front end in slices of this.
constexpr double IdleReadSliceSeconds = 0.02;

}  // namespace

Keyboard::Keyboard(TickClock& clock, FrontEnd& frontEnd, const Surface& surface)
    : clock_(clock), frontEnd_(frontEnd), surface_(surface) {}

void Keyboard::SetScript(std::vector<ScriptItem> items) {
  script_ = std::move(items);
  next_ = 0;
  waitStarted_ = false;
  hadScript_ = true;
}

void Keyboard::SetShotHandler(std::function<void(const std::string&)> handler) { shot_ = std::move(handler); }

void Keyboard::Access() {
  clock_.OnKeyTest();
  frontEnd_.Pump(*this);
  frontEnd_.Present(surface_);
  RunScript();
  if (QuitSignalled()) closeRequested_ = true;
  if (closeRequested_ && !shutdown_) throw QuitRequest{};
}

// Advances the script as far as it can at this access. Every item waits for
// the key before it to be taken; a key item, once pressed, ends this access's
// turn so that each access sees at most one new key.
void Keyboard::RunScript() {
  while (next_ < script_.size() && buffer_.empty()) {
    const ScriptItem& item = script_[next_];
    if (item.Type == ScriptItem::Kind::Key) {
      ++next_;
      Press(item.Bytes);
      return;
    }
    if (item.Type == ScriptItem::Kind::Wait) {
      if (!waitStarted_) {
        waitStarted_ = true;
        waitStart_ = clock_.Seconds();
      }
      if (clock_.Seconds() < waitStart_ + item.Seconds) return;
      waitStarted_ = false;
      ++next_;
      continue;
    }
    ++next_;  // a shot: taken off first, so a throwing handler cannot repeat it
    if (shot_) shot_(item.File);
  }
  if (hadScript_ && next_ >= script_.size() && buffer_.empty() && frontEnd_.Headless()) RequestClose();
}

bool Keyboard::KeyAvailable() {
  Access();
  if (shutdown_) return true;
  if (!buffer_.empty()) return true;
  if (!clock_.IsVirtual()) frontEnd_.WaitForEvent(KeyTestSleepSeconds);
  return false;
}

uint8_t Keyboard::ReadChar() {
  for (;;) {
    Access();
    if (shutdown_) return EscapeKey;
    if (!buffer_.empty()) {
      const uint8_t c = buffer_.front();
      buffer_.pop_front();
      return c;
    }
    const bool waiting = next_ < script_.size() && script_[next_].Type == ScriptItem::Kind::Wait && waitStarted_;
    if (!waiting) {
      // Nothing scripted is due: wait for the operator (the virtual clock
      // does not jump, since nothing is known to happen at a later time).
      frontEnd_.WaitForEvent(IdleReadSliceSeconds);
      continue;
    }
    const double due = waitStart_ + script_[next_].Seconds;
    if (clock_.IsVirtual())
      clock_.IdleUntil(due, BlockedReadSleepSeconds);
    else
      frontEnd_.WaitForEvent(std::clamp(due - clock_.Seconds(), 0.0, BlockedReadSleepSeconds));
  }
}

void Keyboard::Press(const std::string& bytes) {
  for (char c : bytes) buffer_.push_back(static_cast<uint8_t>(c));
}

void Keyboard::RequestClose() { closeRequested_ = true; }

bool Keyboard::CloseRequested() const { return closeRequested_; }

void Keyboard::EnterShutdown() { shutdown_ = true; }

}  // namespace virn
