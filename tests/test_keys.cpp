// Key codes, the escape test and the one-line editor.
#include <gtest/gtest.h>

#include <cstring>

#include "TestRig.h"
#include "display/Layout.h"
#include "input/Keys.h"
#include "platform/Font.h"

namespace virn::test {
namespace {

// One row of the key table: Script is the key in script notation and Code the single byte
// ReadKeyCode folds it to. An extended key becomes its scan code plus 128, so Up, scan code 72,
// gives 200 and F1, scan code 59, gives 187; an ordinary key keeps its character code.
struct KeyCase {
  const char* Script;
  uint8_t Code;
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, FoldsOrdinaryAndExtendedKeys) {
  TestRig rig;
  // The trailing z is a marker. If only the zero byte of an extended key were taken, the second
  // read would give the scan code instead of z.
  rig.Type(std::string(GetParam().Script) + "z");
  EXPECT_EQ(ReadKeyCode(*rig.P), GetParam().Code);
  EXPECT_EQ(ReadKeyCode(*rig.P), 'z') << "both characters of the key are taken";
}

INSTANTIATE_TEST_SUITE_P(Table, KeyCodes,
                         ::testing::Values(KeyCase{"{HOME}", 199}, KeyCase{"{END}", 207},
                                           KeyCase{"{LEFT}", 203}, KeyCase{"{RIGHT}", 205},
                                           KeyCase{"{UP}", 200}, KeyCase{"{DOWN}", 208},
                                           KeyCase{"{F1}", 187}, KeyCase{"{ESC}", 27},
                                           KeyCase{"{ENTER}", 13}, KeyCase{"{BS}", 8},
                                           KeyCase{"a", 'a'}, KeyCase{"Q", 'Q'}));

TEST(ReadKeyCode, ZeroWithNothingAfterItIsZero) {
  TestRig rig;
  // The count-and-character constructor is needed, since a string made from the literal "\0" would
  // be empty and press nothing.
  rig.Keys->Press(std::string(1, '\0'));
  EXPECT_EQ(ReadKeyCode(*rig.P), 0);
}

TEST(ReadKeyCode, ScanCodesWrapAt256) {
  TestRig rig;
  // 200 + 128 is 328, which a byte holds as 72.
  rig.Keys->Press(std::string{'\0', static_cast<char>(200)});
  EXPECT_EQ(ReadKeyCode(*rig.P), (200 + 128) % 256);
}

// Waiting holds the raw bytes already in the buffer. It is a std::string, not a char pointer,
// because the extended-key case begins with a zero byte.
struct EscapeCase {
  std::string Waiting;
  bool Escape;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, TakesOneKeyWithoutWaiting) {
  TestRig rig;  // no script: an empty buffer stays empty, a wait would hang
  rig.Keys->Press(GetParam().Waiting);
  EXPECT_EQ(EscapeRequested(*rig.P), GetParam().Escape);
  // An extended key has to go as a whole: after the pair 0, 'K' neither byte may be left, or the
  // 'K' would later be read as a typed letter.
  EXPECT_FALSE(rig.Keys->KeyAvailable());
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeTest,
                         ::testing::Values(EscapeCase{"", false}, EscapeCase{"a", false},
                                           EscapeCase{std::string{'\0', 'K'}, false},
                                           EscapeCase{"\x1b", true}));

TEST(AlertBeep, RingsTheBellOnly) {
  TestRig rig;
  rig.Start();
  AlertBeep(*rig.P);
  EXPECT_EQ(rig.Sound.Bells, 1);
  EXPECT_EQ(rig.Sound.Tones, 0);
  // The whole of page 0 is searched, so a bell sent as a printed character would show up wherever
  // it landed.
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) ASSERT_EQ(rig.Screen.Pixel(0, x, y), 0);
}

// The text TextAt reads back for `text`: glyphs that look the same read as
// the lowest such code.
std::string AsDrawn(const std::string& text) {
  std::string out;
  for (char c : text) {
    const uint8_t* glyph = Cp437Glyph(static_cast<uint8_t>(c));
    // The search starts at 32, so a control code whose shape does not recur from 32 upwards comes
    // out as '?'.
    int code = 32;
    while (code < 256 &&
           std::memcmp(Cp437Glyph(static_cast<uint8_t>(code)), glyph, GlyphHeight) != 0)
      ++code;
    out += static_cast<char>(code < 256 ? code : '?');
  }
  return out;
}

// The editor anchored at cell (10, 5); the cells from there after the call.
struct EditCase {
  // Text is the string handed back, Tones the number of overflow tones, and Screen the cells from
  // the anchor on. Screen ends in blanks so that a leftover cursor block or character is noticed.
  const char* Script;
  int MaxLength;
  std::string Text;
  int Tones;
  std::string Screen;
};

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, TypesFromTheAnchor) {
  const EditCase& c = GetParam();
  TestRig rig;
  rig.Start();
  rig.Type(c.Script);
  GotoCell(*rig.P, 10, 5);
  // The old content must not survive: the row that types only Backspace and Enter expects an empty
  // string.
  std::string text = "old";
  EditLine(*rig.P, c.MaxLength, text);
  EXPECT_EQ(text, c.Text);
  EXPECT_EQ(rig.Sound.Tones, c.Tones);
  EXPECT_FALSE(rig.Sound.On);
  // LastTone means something only when a tone was sounded, so the pitch is checked just for the
  // overflow rows.
  if (c.Tones) {
    EXPECT_EQ(rig.Sound.LastTone, 1000);
  }
  // The expected text goes through the same glyph folding as the text read back, otherwise codes
  // with a shared shape would compare as different.
  EXPECT_EQ(rig.TextAt(0, 10, 5, static_cast<int>(c.Screen.size())), AsDrawn(c.Screen));
  EXPECT_EQ(rig.TextAt(0, 10, 4, 1), " ") << "nothing drawn before the anchor";
}

const std::string Block = "\xDB";
// In "123" with room for 2, the third digit is refused with one tone. Escape returns an empty text
// but leaves the typed characters and the cursor block on the screen. Left is stored as an
// ordinary character, 75 + 128 = 0xCB. The fourth Backspace after "xyz" finds an empty line and
// does nothing, not even a tone.
INSTANTIATE_TEST_SUITE_P(Table, EditLineTest,
                         ::testing::Values(EditCase{"123{ENTER}", 2, "12", 1, "12  "},
                                           EditCase{"{BS}{ENTER}", 8, "", 0, "  "},
                                           EditCase{"abc{BS}{ENTER}", 8, "ab", 0, "ab  "},
                                           EditCase{"ab{ESC}", 8, "", 0, "ab" + Block + " "},
                                           EditCase{"{ESC}", 8, "", 0, Block + " "},
                                           EditCase{"a{LEFT}{ENTER}", 8, "a\xCB", 0, "a\xCB "},
                                           EditCase{"7{ENTER}", 2, "7", 0, "7 "},
                                           EditCase{"xyz{BS}{BS}{BS}{BS}q{ENTER}", 3, "q", 0,
                                                    "q   "}));

TEST(EditLine, BackspaceLeavesTheCursorWhereTheLastCharacterStood) {
  TestRig rig;
  rig.Start();
  std::string seen;
  // The handler runs inside EditLine, when the script reaches its shot after the Backspace has
  // been taken. Reading the screen after the call would be too late, as Enter removes the cursor
  // block.
  rig.Keys->SetShotHandler([&](const std::string&) { seen = rig.TextAt(0, 10, 5, 4); });
  rig.Type("abc{BS}{SHOT:x}{ENTER}");
  GotoCell(*rig.P, 10, 5);
  std::string text;
  EditLine(*rig.P, 8, text);
  EXPECT_EQ(seen, "ab" + Block + " ");
  EXPECT_EQ(text, "ab");
}

TEST(EditLine, StartsInTheCellAfterAPrompt) {
  TestRig rig;
  rig.Start();
  rig.Type("42{ENTER}");
  ShowMessage(*rig.P, "Prompt: ");  // 8 characters from column 36
  std::string text;
  EditLine(*rig.P, 2, text);
  // The prompt fills columns 36 to 43, so the digits stand in 44 and 45, and the blank in 46 shows
  // that the cursor block is gone.
  EXPECT_EQ(rig.TextAt(0, 43, 36, 11), "Prompt: 42 ");
}

// A speaker that notes when the tone starts and stops.
class TimedSpeaker : public Speaker {
 public:
  // Holds the clock by reference, so the clock must outlive the speaker. The times start at -1,
  // which no clock reading from zero upwards can be mistaken for.
  explicit TimedSpeaker(TickClock& clock) : clock_(clock) {}
  void Bell() override {}
  void ToneOn(int) override { OnAt = clock_.Seconds(); }
  void ToneOff() override { OffAt = clock_.Seconds(); }
  double OnAt = -1, OffAt = -1;

 private:
  TickClock& clock_;
};

TEST(EditLine, OverflowToneLastsTwoTicksUnlessAKeyComes) {
  for (bool keyDuringTone : {false, true}) {
    TestRig rig;
    rig.Start();
    TimedSpeaker speaker(*rig.Clock);
    Machine machine{rig.Screen, *rig.Keys, *rig.Clock, speaker, *rig.Files, *rig.Io, rig.Console};
    Program p(machine);
    // Set by hand, because rig.Start() ran before this Program was made.
    p.CellWidth = p.CellHeight = 8;
    // Without a key the script holds back Enter for a second.
    rig.Type(keyDuringTone ? "12x{ENTER}" : "12x{WAIT:1}{ENTER}");
    GotoCell(p, 10, 5);
    std::string text;
    EditLine(p, 2, text);
    EXPECT_EQ(text, "12");
    // The tone starts somewhere within a tick, so waiting for two tick changes takes between one
    // and two whole ticks, roughly 55 to 110 ms at 18.2 ticks a second. With Enter already due,
    // the tone ends in less than half a tick.
    const double length = speaker.OffAt - speaker.OnAt;
    if (keyDuringTone) {
      EXPECT_LT(length, 0.02);
    } else {
      EXPECT_GE(length, 1 / BiosTicksPerSecond);
      EXPECT_LE(length, 2 / BiosTicksPerSecond + 0.01);
    }
  }
}

}  // namespace
}  // namespace virn::test
