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

#include "HeadlessInstance.h"
#include "platform/KeyScript.h"

namespace virn::test {

// The devices, the program (P, M, Io, Files, Keys, Sound, Screen, Console,
// Clock, Front), Dir, ReadFile, WriteFile and Start come from the instance:
// Start is the graphics start-up and colour choice of the main sequence, then
// the state, filled with the defaults without a settings file being read (no
// error prompt) unless `readSettings`.
class TestRig : public support::HeadlessInstance {
 public:
  // `inner` is the port behind the recorder; an EmptyPort when null.
  explicit TestRig(Port* inner = nullptr);

  // Keys (key-script syntax) for the program to read.
  void Type(const std::string& script);
  // Text drawn in a cell range of a page, read back from the pixels by
  // matching glyphs (cells that match no glyph give '?').
  std::string TextAt(int page, int row, int column, int length) const;
};

}  // namespace virn::test
