// The manual page and --help name the same options.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/Options.h"

namespace {

std::string ReadManPage() {
  std::ifstream in(std::string(VIRN_SOURCE_DIR) + "/docs/virn.1");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The arguments of a macro line, quoted ones as one.
std::vector<std::string> MacroArguments(const std::string& rest) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, any = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  return args;
}

// The roff text roughly as a reader sees it: escaped hyphens plain, font
// changes gone, the font macros' arguments joined as they print
// (".IB NAME .ASC" is NAME.ASC). Other requests stay as they are.
std::string PlainRoff(const std::string& roff) {
  std::istringstream lines(roff);
  std::string line, out;
  const std::regex fontMacro(R"(^\.(B|I|BR|RB|BI|IB|IR|RI)( (.*))?$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, fontMacro)) {
      const std::vector<std::string> args = MacroArguments(m[3].str());
      const bool alternating = m[1].length() == 2;
      std::string joined;
      for (size_t i = 0; i < args.size(); ++i)
        joined += (i > 0 && !alternating ? " " : "") + args[i];
      line = joined;
    }
    out += line + "\n";
  }
  out = std::regex_replace(out, std::regex(R"(\\-)"), "-");
  out = std::regex_replace(out, std::regex(R"(\\f[BIRP])"), "");
  out = std::regex_replace(out, std::regex(R"(\\c\n)"), "");
  return std::regex_replace(out, std::regex(R"(\\[&~])"), "");
}

// The words of the tags of the tagged paragraphs (.TP) of a section.
std::set<std::string> TagWords(const std::string& roffSection) {
  std::istringstream lines(roffSection);
  std::string line, previous, tags;
  while (std::getline(lines, line)) {
    if (previous == ".TP") tags += PlainRoff(line);
    previous = line;
  }
  std::set<std::string> words;
  std::istringstream in(tags);
  std::string word;
  while (in >> word) {
    while (word.size() > 1 && (word.back() == ',' || word.back() == ';')) word.pop_back();
    words.insert(word);
  }
  return words;
}

// The lines of one section: from ".SH NAME" up to the next ".SH".
std::string Section(const std::string& roff, const std::string& name) {
  std::istringstream lines(roff);
  std::string line, body;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.rfind(".SH", 0) == 0) {
      std::string title = line.substr(3);
      title.erase(0, title.find_first_not_of(" \""));
      title.erase(title.find_last_not_of(" \"") + 1);
      inside = title == name;
      continue;
    }
    if (inside) body += line + "\n";
  }
  return body;
}

std::set<std::string> OptionNames(const std::string& text) {
  std::set<std::string> names;
  const std::regex option(R"(--[a-z][a-z0-9-]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator();
       ++it)
    names.insert(it->str());
  return names;
}

TEST(ManPage, OptionsAgreeWithHelp) {
  const std::string roff = ReadManPage();
  ASSERT_FALSE(roff.empty()) << "docs/virn.1 not found under " << VIRN_SOURCE_DIR;
  const std::set<std::string> inHelp = OptionNames(virn::HelpText());
  const std::set<std::string> inManual = OptionNames(PlainRoff(Section(roff, "OPTIONS")));
  ASSERT_GE(inHelp.size(), 10u);
  for (const std::string& name : inHelp)
    EXPECT_TRUE(inManual.count(name)) << name << " is in --help but not in OPTIONS of virn.1";
  for (const std::string& name : inManual)
    EXPECT_TRUE(inHelp.count(name)) << name << " is in OPTIONS of virn.1 but not in --help";
}

// Each option of --help has an entry of its own (a tagged paragraph) in
// OPTIONS, not only a mention in another option's text.
TEST(ManPage, EveryOptionHasAnEntry) {
  std::set<std::string> tagged;
  for (const std::string& word : TagWords(Section(ReadManPage(), "OPTIONS")))
    for (const std::string& name : OptionNames(word)) tagged.insert(name);
  for (const std::string& name : OptionNames(virn::HelpText()))
    EXPECT_TRUE(tagged.count(name)) << name << " has no .TP entry in OPTIONS of virn.1";
}

// Every key of the command loop has an entry in KEYS; the files the program
// reads and writes and the hardware set-up are described.
TEST(ManPage, NamesTheKeysAndFiles) {
  const std::string roff = ReadManPage();
  const std::set<std::string> keys = TagWords(Section(roff, "KEYS"));
  for (const char* key : {"U", "O", "D", "R", "L", "S", "F", "Q", "B", "A", "W", "T", "G", "M",
                          "C", "P", "E", "Enter", "Home", "End", "Up", "Down", "Left", "Right",
                          "[", "]", "<", ">", ",", ".", "+", "-"})
    EXPECT_TRUE(keys.count(key)) << "key " << key << " has no entry in KEYS of virn.1";
  const std::string plain = PlainRoff(roff);
  for (const char* text : {"MORBVIRN.CFG", "NAME.DSC", "NAME.WAV", "NAME.ASC", "LPT1.PRN",
                           "sudo modprobe ppdev", "sudo adduser $USER lp", "--port=io",
                           "virn-print-preview", "virn-convert", "sine:10k,amp=0.35"})
    EXPECT_NE(plain.find(text), std::string::npos) << text << " is not in virn.1";
  for (const char* section : {"OPTIONS", "KEYS", "SIMULATED ADAPTER", "FILES", "REAL HARDWARE",
                              "EXIT STATUS", "COMPANION TOOLS"})
    EXPECT_FALSE(Section(roff, section).empty()) << "no section " << section;
}

}  // namespace
