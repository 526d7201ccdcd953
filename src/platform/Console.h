// The text screen before and after graphics.
#pragma once
#include <string>
#include <vector>

namespace virn {

// Lets callers clear the screen and write lines without knowing whether they reach standard output
// or are kept in memory.
class TextConsole {
 public:
  virtual ~TextConsole() = default;
  virtual void ClearScreen() = 0;
  virtual void WriteLine(const std::string& line) = 0;
};

class StdoutConsole : public TextConsole {
 public:
  void ClearScreen() override;
  void WriteLine(const std::string& line) override;
};

class RecordingConsole : public TextConsole {
 public:
  // Lines holds what was written since the last clear, while Clears keeps counting.
  void ClearScreen() override { Lines.clear(); ++Clears; }
  void WriteLine(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
  int Clears = 0;
};

}  // namespace virn
