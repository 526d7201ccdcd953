// Key codes, the alert beep and the one-line editor.
#pragma once
#include <cstdint>
#include <string>

#include "shell/Program.h"

namespace virn {

constexpr uint8_t KeyBackspace = 8, KeyEnter = 13, KeyEscape = 27;
constexpr uint8_t KeyHome = 199, KeyUp = 200, KeyLeft = 203, KeyRight = 205, KeyEnd = 207,
                  KeyDown = 208;

// Waits for a key; an extended key gives 128 + its scan code.
uint8_t ReadKeyCode(Program& p);
// Takes a waiting key, if any, and says whether it was ESC; never waits.
bool EscapeRequested(Program& p);
void AlertBeep(Program& p);
// Typed text from the current graphics position, at most maxLength characters.
void EditLine(Program& p, int maxLength, std::string& text);

}  // namespace virn
