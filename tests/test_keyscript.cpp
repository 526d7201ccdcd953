// Key-script parsing: a table of scripts and the items they give, and errors.
#include <gtest/gtest.h>

#include "platform/KeyScript.h"

namespace virn {
namespace {

// Items written compactly: a key as its bytes in hex, "W<seconds>", "S<file>".
std::string Describe(const std::vector<ScriptItem>& items) {
  std::string out;
  for (const ScriptItem& item : items) {
    // The separator goes in front of every item but the first, so an empty list gives an empty
    // string.
    if (!out.empty()) out += ' ';
    switch (item.Type) {
      case ScriptItem::Kind::Key:
        // Taken as unsigned char, since a negative char would be widened and print as more than
        // two digits. An extended key prints four digits, as Up does with 0048: the zero byte,
        // then the scan code.
        for (unsigned char c : item.Bytes) {
          char hex[3];
          std::snprintf(hex, sizeof hex, "%02X", c);
          out += hex;
        }
        break;
      // std::to_string writes six decimals, hence W0.500000 for half a second.
      case ScriptItem::Kind::Wait: out += "W" + std::to_string(item.Seconds); break;
      case ScriptItem::Kind::Shot: out += "S" + item.File; break;
    }
  }
  return out;
}

TEST(KeyScript, ParsesItems) {
  struct Case {
    const char* Script;
    const char* Items;
  } cases[] = {
      {"", ""},
      {"Gq", "47 71"},
      {"{ESC}{ENTER}{BS}{TAB}", "1B 0D 08 09"},
      {"{HOME}{UP}{PGUP}{LEFT}{RIGHT}{END}{DOWN}{PGDN}{INS}{DEL}",
       "0047 0048 0049 004B 004D 004F 0050 0051 0052 0053"},
      {"{F1}{F10}{F11}{F12}", "003B 0044 0085 0086"},
      {"{esc}{Up}{f2}", "1B 0048 003C"},
      {"{{}", "7B 7D"},
      {"a{{b", "61 7B 62"},
      {"}", "7D"},
      {"G{WAIT:0.5}{SHOT:a.png}Q", "47 W0.500000 Sa.png 51"},
      {"{WAIT:2}{wait:.25}{WAIT:3.}", "W2.000000 W0.250000 W3.000000"},
      {"{WAIT:0}{WAIT:1000000}", "W0.000000 W1000000.000000"},
      {"{shot:dir/Shot 1.png}", "Sdir/Shot 1.png"},
      {" ", "20"},
  };
  // A doubled opening brace stands for one brace and a lone closing brace for itself, so "{{}"
  // gives 7B 7D. Names are matched in either case, and 1000000 seconds is still accepted.
  for (const Case& c : cases) {
    std::vector<ScriptItem> items;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.Script, items, error)) << c.Script << ": " << error;
    EXPECT_EQ(Describe(items), c.Items) << c.Script;
  }
}

TEST(KeyScript, ReportsErrorsWithTheItemAndOffset) {
  struct Case {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"ab{FOO}", "unknown key {FOO} at offset 2"},
      {"{}", "unknown key {} at offset 0"},
      {"{F13}", "unknown key {F13} at offset 0"},
      {"xy{ESC", "unterminated { at offset 2"},
      {"{WAIT:}", "bad number of seconds in {WAIT:} at offset 0"},
      {"Q{WAIT:-1}", "bad number of seconds in {WAIT:-1} at offset 1"},
      {"{WAIT:1e3}", "bad number of seconds in {WAIT:1e3} at offset 0"},
      {"{WAIT:1.2.3}", "bad number of seconds in {WAIT:1.2.3} at offset 0"},
      {"{WAIT:.}", "bad number of seconds in {WAIT:.} at offset 0"},
      {"{SHOT:}", "no file name in {SHOT:} at offset 0"},
      {"{WAIT:1000001}", "bad number of seconds in {WAIT:1000001} at offset 0"},
  };
  // The offset counts from zero and points at the opening brace, so "Q{WAIT:-1}" reports 1. Signs
  // and exponents are refused, and 1000001 is just over the limit.
  for (const Case& c : cases) {
    // The list starts with one item, so a parser that clears or extends it before failing is
    // caught by the size check.
    std::vector<ScriptItem> items{ScriptItem{}};
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.Script, items, error)) << c.Script;
    EXPECT_EQ(error, c.Error) << c.Script;
    EXPECT_EQ(items.size(), 1u) << "items untouched on error";
  }
}

}  // namespace
}  // namespace virn
