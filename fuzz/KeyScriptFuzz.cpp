// libFuzzer target: the key-script parser on arbitrary text. A script that
// parses must come back item for item when written out again in the script
// syntax; one that does not must leave the items alone and say why.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KeyScript.h"

namespace {

using virn::ScriptItem;

struct ExtendedName {
  unsigned char Scan;
  const char* Name;
};
constexpr ExtendedName ExtendedNames[] = {
    {71, "HOME"}, {72, "UP"}, {73, "PGUP"}, {75, "LEFT"}, {77, "RIGHT"}, {79, "END"},
    {80, "DOWN"}, {81, "PGDN"}, {82, "INS"}, {83, "DEL"},  {59, "F1"},    {60, "F2"},
    {61, "F3"},   {62, "F4"},  {63, "F5"},   {64, "F6"},   {65, "F7"},    {66, "F8"},
    {67, "F9"},   {68, "F10"}, {133, "F11"}, {134, "F12"},
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key script: %s\n", what);
  std::abort();
}

// The script syntax for parsed items: plain bytes as themselves, '{' doubled,
// extended keys by name, waits in the shortest decimal that reads back.
std::string WriteScript(const std::vector<ScriptItem>& items) {
  std::string text;
  for (const ScriptItem& item : items) {
    switch (item.Type) {
      case ScriptItem::Kind::Key:
        if (item.Bytes.size() == 1) {
          text += item.Bytes == "{" ? "{{" : item.Bytes;
        } else {
          if (item.Bytes.size() != 2 || item.Bytes[0] != '\0') Fail("a key of more than one byte that is not 0 + scan");
          const char* name = nullptr;
          for (const ExtendedName& e : ExtendedNames)
            if (static_cast<unsigned char>(item.Bytes[1]) == e.Scan) name = e.Name;
          if (!name) Fail("an extended key with no name");
          text += std::string("{") + name + "}";
        }
        break;
      case ScriptItem::Kind::Wait: {
        if (!std::isfinite(item.Seconds) || item.Seconds < 0 || item.Seconds > 1e6) Fail("a wait out of range");
        char number[400];
        const auto r = std::to_chars(number, number + sizeof number, item.Seconds, std::chars_format::fixed);
        if (r.ec != std::errc()) Fail("a wait that cannot be written");
        text += "{WAIT:" + std::string(number, r.ptr) + "}";
        break;
      }
      case ScriptItem::Kind::Shot:
        if (item.File.empty()) Fail("a shot without a file");
        if (item.File.find('}') != std::string::npos) Fail("a shot file name with a closing brace");
        text += "{SHOT:" + item.File + "}";
        break;
    }
  }
  return text;
}

bool Same(const ScriptItem& a, const ScriptItem& b) {
  return a.Type == b.Type && a.Bytes == b.Bytes && a.Seconds == b.Seconds && a.File == b.File;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptItem> items(1);  // a sentinel: a failed parse must not touch it
  items[0].File = "sentinel";
  std::string error;
  if (!virn::ParseKeyScript(text, items, error)) {
    if (error.empty()) Fail("refused without a reason");
    if (items.size() != 1 || items[0].File != "sentinel") Fail("a refused script changed the items");
    return 0;
  }
  if (items.size() > text.size()) Fail("more items than characters");
  std::vector<ScriptItem> again;
  if (!virn::ParseKeyScript(WriteScript(items), again, error)) Fail("the written-out script does not parse");
  if (again.size() != items.size()) Fail("the written-out script has a different length");
  for (size_t i = 0; i < items.size(); ++i)
    if (!Same(items[i], again[i])) Fail("the written-out script reads back differently");
  return 0;
}
