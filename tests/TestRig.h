// A complete program instance for tests: headless front end, virtual clock,
// scripted keyboard, counting speaker, a port that records every access and
// a fresh temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/DosFiles.h"
#include "platform/FrontEnd.h"
#include "platform/KeyScript.h"
#include "platform/Keyboard.h"
#include "platform/Port.h"
#include "platform/Speaker.h"
#include "platform/Surface.h"
#include "shell/Program.h"

namespace virn::test {

class TestRig {
 public:
  // `inner` is the port behind the recorder; an EmptyPort when null.
  explicit TestRig(Port* inner = nullptr);
  ~TestRig();

  // Keys (key-script syntax) for the program to read.
  void Type(const std::string& script);
  // The graphics start-up and colour choice of the main sequence, then the
  // state: fills the channels with the defaults without a settings file
  // being read (no error prompt) unless `readSettings`.
  void Start(bool readSettings = false);

  std::filesystem::path Dir() const { return dir_; }
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  // Text drawn in a cell range of a page, read back from the pixels by
  // matching glyphs (cells that match no glyph give '?').
  std::string TextAt(int page, int row, int column, int length) const;

  std::unique_ptr<TickClock> Clock;
  Surface Screen;
  std::unique_ptr<FrontEnd> Front;
  std::unique_ptr<Keyboard> Keys;
  CountingSpeaker Sound;
  std::unique_ptr<DosFiles> Files;
  EmptyPort Empty;
  std::unique_ptr<RecordingPort> Io;
  RecordingConsole Console;
  std::unique_ptr<Machine> M;
  std::unique_ptr<Program> P;

 private:
  std::filesystem::path dir_;
};

}  // namespace virn::test
