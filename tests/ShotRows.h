// Reads the text of page 0 at each {SHOT:...} of a key script, so a test can
// see what a command showed while it waited for a key.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "TestRig.h"

namespace virn::test {

// The 43 text rows of page 0 (row r at index r - 1), trailing blanks kept.
using ScreenRows = std::vector<std::string>;

inline std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Every shot of the rig's script appends the rows of page 0 to the result.
inline std::shared_ptr<std::vector<ScreenRows>> RecordShots(TestRig& rig) {
  auto shots = std::make_shared<std::vector<ScreenRows>>();
  rig.Keys->SetShotHandler([&rig, shots](const std::string&) {
    ScreenRows rows;
    for (int row = 1; row <= 43; ++row) rows.push_back(rig.TextAt(0, row, 1, 80));
    shots->push_back(rows);
  });
  return shots;
}

// The message line of each shot, without the centring blanks.
inline std::vector<std::string> MessagesOf(const std::vector<ScreenRows>& shots) {
  std::vector<std::string> out;
  for (const ScreenRows& rows : shots) out.push_back(Trimmed(rows[42]));
  return out;
}

}  // namespace virn::test
