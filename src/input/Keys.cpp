/*
 * Reduces key presses to one-byte codes and builds a blocking line editor on them. EditLine draws
 * its own cursor, takes each key through ReadKeyCode and hands the result back through text, which
 * is empty after ESC.
 */
#include "input/Keys.h"

#include "adapter/TimedWait.h"
#include "display/Layout.h"

namespace virn {

namespace {
constexpr uint8_t ExtendedKeyPrefix = 0;
constexpr uint8_t CursorBlock = 219;  // full block of code page 437
constexpr int OverflowToneHertz = 1000;
constexpr double OverflowToneSeconds = 0.1;
constexpr int LongestText = 255;  // the system's strings hold at most 255 characters
}  // namespace

uint8_t ReadKeyCode(Program& p) {
  uint8_t c = p.M.Keys.ReadChar();
  // A zero byte with nothing waiting behind it is returned as 0.
  if (c == ExtendedKeyPrefix && p.M.Keys.KeyAvailable()) {
    uint8_t scan = p.M.Keys.ReadChar();
    // Scan code 72 becomes 200, which is KeyUp.
    return static_cast<uint8_t>((scan + 128) % 256);
  }
  return c;
}

bool EscapeRequested(Program& p) {
  if (!p.M.Keys.KeyAvailable()) return false;
  return ReadKeyCode(p) == KeyEscape;
}

void AlertBeep(Program& p) { p.M.Sound.Bell(); }

namespace {
// The overflow tone; the speaker is silenced even when the wait is left by a
// quit of the program.
void SoundOverflowTone(Program& p) {
  p.M.Sound.ToneOn(OverflowToneHertz);
  try {
    WaitSeconds(p, OverflowToneSeconds);
  } catch (...) {
    // The exception goes on to the caller once the tone is off.
    p.M.Sound.ToneOff();
    throw;
  }
  p.M.Sound.ToneOff();
}
}  // namespace

void EditLine(Program& p, int maxLength, std::string& text) {
  // Turns the pixel position back into a cell counted from 1: y = 336 with 8-pixel cells is row
  // 43.
  const int row = p.M.Screen.GetY() / p.CellHeight + 1;
  const int column = p.M.Screen.GetX() / p.CellWidth + 1;
  const int limit = maxLength < LongestText ? maxLength : LongestText;
  text.clear();
  int length = 0;
  for (;;) {
    GotoCell(p, row, column + length);
    DrawText(p, std::string(1, static_cast<char>(CursorBlock)));
    GotoCell(p, row, column + length);
    const uint8_t k = ReadKeyCode(p);
    if (k == KeyBackspace) {
      if (length > 0) {
        // Wipes the cursor block; the next pass draws it one cell further left.
        DrawText(p, " ");
        text.pop_back();
        --length;
      }
    } else if (k == KeyEnter) {
      DrawText(p, " ");
      return;
    } else if (k == KeyEscape) {
      // Callers take empty text as a cancel, so ENTER on an empty line means the same.
      text.clear();
      return;
    } else if (length + 1 > limit) {
      // The key is dropped, but backspace, ENTER and ESC are tested earlier and still work on a
      // full line.
      SoundOverflowTone(p);
    } else {
      const std::string typed(1, static_cast<char>(k));
      DrawText(p, typed);
      text += typed;
      ++length;
    }
  }
}

}  // namespace virn
