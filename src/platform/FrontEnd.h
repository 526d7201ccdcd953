// What shows page 0 and delivers the operator's keys: the SDL window or
// nothing (headless).
#pragma once
#include <memory>
#include <string>

#include "platform/Speaker.h"
#include "platform/Surface.h"

namespace virn {

class Keyboard;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Opens the display; false (with a reason) when it cannot.
  virtual bool Open(std::string& reason) = 0;
  virtual void Close() = 0;
  // Shows page 0 if it changed since the last present, at most once per
  // display frame.
  virtual void Present(const Surface& surface) = 0;
  // Handles pending events without blocking: keys go to the keyboard, a
  // window close calls keyboard.RequestClose().
  virtual void Pump(Keyboard& keyboard) = 0;
  // Blocks for at most `seconds` or until an event arrives.
  virtual void WaitForEvent(double seconds) = 0;
  virtual bool Headless() const = 0;
  virtual Speaker& Audio() = 0;
};

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd();
std::unique_ptr<FrontEnd> MakeSdlFrontEnd();

}  // namespace virn
