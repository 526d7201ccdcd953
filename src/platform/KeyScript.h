// Key scripts: keys typed in order, waits on the program's clock and
// screenshots, e.g. "G{WAIT:0.5}{SHOT:a.png}Q".
#pragma once
#include <string>
#include <vector>

namespace virn {

struct ScriptItem {
  enum class Kind { Key, Wait, Shot } Type = Kind::Key;
  std::string Bytes;    // Key: 1 byte, or 0 + scan code for an extended key
  double Seconds = 0;   // Wait
  std::string File;     // Shot
};

// Parses a script; on error returns false and sets `error` to one line that
// names the offending item.
bool ParseKeyScript(const std::string& text, std::vector<ScriptItem>& items, std::string& error);

}  // namespace virn
