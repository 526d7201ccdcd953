// The BIOS keyboard buffer: characters in order, an extended key as 0
// followed by its scan code. Fed by the front end and by a key script.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FrontEnd.h"
#include "platform/KeyScript.h"
#include "platform/Surface.h"

namespace virn {

// Thrown out of a keyboard access once the operator closed the window (or a
// headless script ran out, or a signal asked the program to end). The main
// sequence catches it and shuts down as after Q.
struct QuitRequest {};

class Keyboard {
 public:
  Keyboard(TickClock& clock, FrontEnd& frontEnd, const Surface& surface);

  void SetScript(std::vector<ScriptItem> items);
  // Called with the path of each {SHOT:...} when it is due.
  void SetShotHandler(std::function<void(const std::string&)> handler);

  // Key-available test: never takes the key, never blocks.
  bool KeyAvailable();
  // Takes one character, waiting for it.
  uint8_t ReadChar();

  // For front ends: a key was pressed (1 byte, or 0 + scan code).
  void Press(const std::string& bytes);
  void RequestClose();
  bool CloseRequested() const;
  // After a QuitRequest the shutdown may still ask for keys (an error report
  // at quit): from then on every read answers ESC at once.
  void EnterShutdown();

 private:
  void Access();  // one keyboard access: pump, present, advance the script
  void RunScript();
  TickClock& clock_;
  FrontEnd& frontEnd_;
  const Surface& surface_;
  std::deque<uint8_t> buffer_;
  std::vector<ScriptItem> script_;
  size_t next_ = 0;
  bool waitStarted_ = false;
  double waitStart_ = 0;
  bool hadScript_ = false;
  bool closeRequested_ = false;
  bool shutdown_ = false;
  std::function<void(const std::string&)> shot_;
};

}  // namespace virn
