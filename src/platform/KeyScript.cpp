// Key-script parser: plain characters, {NAME} keys, {{, {WAIT:S}, {SHOT:FILE}.
#include "platform/KeyScript.h"

#include <cctype>
#include <charconv>

namespace virn {

namespace {

// Turns a script text into an ordered list of key presses, waits and screenshots, scanning it once
// from left to right. A character outside braces becomes its own key item, while a braced item is
// matched against two prefixes and then against a table of key names. The list is built aside and
// handed over at the end, so a bad item anywhere leaves the caller's list as it was. Error
// messages give the zero-based offset of the opening brace.
constexpr char Escape = 27, Enter = 13, Backspace = 8, Tab = 9;

struct NamedKey {
  const char* Name;
  bool Extended;  // 0 + scan code as the BIOS delivers it
  unsigned char Code;
};

constexpr NamedKey NamedKeys[] = {
    {"ESC", false, Escape}, {"ENTER", false, Enter}, {"BS", false, Backspace}, {"TAB", false, Tab},
    {"HOME", true, 71},     {"UP", true, 72},        {"PGUP", true, 73},       {"LEFT", true, 75},
    {"RIGHT", true, 77},    {"END", true, 79},       {"DOWN", true, 80},       {"PGDN", true, 81},
    {"INS", true, 82},      {"DEL", true, 83},       {"F1", true, 59},         {"F2", true, 60},
    {"F3", true, 61},       {"F4", true, 62},        {"F5", true, 63},         {"F6", true, 64},
    {"F7", true, 65},       {"F8", true, 66},        {"F9", true, 67},         {"F10", true, 68},
    {"F11", true, 133},     {"F12", true, 134},
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Waits beyond this are refused: no run needs more than a few days, and a
// wait must stay within the clock's range.
constexpr double LongestWaitSeconds = 1e6;

// A non-negative decimal number: digits with an optional fraction.
bool ParseSeconds(const std::string& text, double& seconds) {
  // The character check comes first because from_chars alone would also take a minus sign, an
  // exponent, "inf" or "nan". So ".5" and "5." pass, while ".", "1.5.2" and an empty text fail.
  size_t digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else return false;
  }
  if (digits == 0 || points > 1) return false;
  return std::from_chars(text.data(), text.data() + text.size(), seconds).ec == std::errc() &&
         seconds <= LongestWaitSeconds;
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<ScriptItem>& items, std::string& error) {
  std::vector<ScriptItem> out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      out.push_back({ScriptItem::Kind::Key, std::string(1, text[i]), 0, {}});
      ++i;
      continue;
    }
    // Must be tested before the search for a closing brace: "{{ESC}" gives the five keys {, E, S,
    // C and }, not a named key.
    if (i + 1 < text.size() && text[i + 1] == '{') {
      out.push_back({ScriptItem::Kind::Key, "{", 0, {}});
      i += 2;
      continue;
    }
    const size_t close = text.find('}', i + 1);
    if (close == std::string::npos) {
      error = "unterminated { at offset " + std::to_string(i);
      return false;
    }
    const std::string body = text.substr(i + 1, close - i - 1);
    const std::string item = "{" + body + "}";
    const std::string where = " at offset " + std::to_string(i);
    // Just the prefix is upper-cased, so "{shot:a.png}" works and the file name keeps its case.
    const std::string head = Upper(body.substr(0, 5));
    if (head == "WAIT:") {
      double seconds = 0;
      if (!ParseSeconds(body.substr(5), seconds)) {
        error = "bad number of seconds in " + item + where;
        return false;
      }
      out.push_back({ScriptItem::Kind::Wait, {}, seconds, {}});
    } else if (head == "SHOT:") {
      if (body.size() == 5) {
        error = "no file name in " + item + where;
        return false;
      }
      out.push_back({ScriptItem::Kind::Shot, {}, 0, body.substr(5)});
    } else {
      // An empty body, as in "{}", also ends up here and is refused as an unknown key.
      const std::string name = Upper(body);
      const NamedKey* found = nullptr;
      for (const NamedKey& key : NamedKeys)
        if (name == key.Name) found = &key;
      if (!found) {
        error = "unknown key " + item + where;
        return false;
      }
      std::string bytes;
      // Pushed byte by byte because the string holds a real NUL: "{UP}" gives the two bytes 0 and
      // 72.
      if (found->Extended) bytes.push_back('\0');
      bytes.push_back(static_cast<char>(found->Code));
      out.push_back({ScriptItem::Kind::Key, bytes, 0, {}});
    }
    i = close + 1;
  }
  items = std::move(out);
  return true;
}

}  // namespace virn
