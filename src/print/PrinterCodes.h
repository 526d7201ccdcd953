// Control codes of the two printer languages the dumps speak: HP PCL and
// Epson ESC/P. Shared by the dumps and by the preview tool that reads their
// output back.
#pragma once
#include <cstdint>

namespace virn {

constexpr uint8_t PrinterEscape = 27;
constexpr uint8_t PrinterFormFeed = 12;
constexpr uint8_t PrinterCarriageReturn = 13;
constexpr uint8_t PrinterLineFeed = 10;
constexpr uint8_t PrinterBlank = 0x20;

// PCL: every command here is ESC "*", a group letter, a decimal value and an
// upper-case terminator.
constexpr uint8_t PclParameterised = '*';
constexpr int PclUnitsPerInch = 300;  // unit of the vertical cursor move

// ESC/P, 8-pin printers.
constexpr uint8_t EscPInitialise = '@';          // ESC @
constexpr uint8_t EscPLineSpacing72 = 'A';       // ESC A n: n/72 inch
constexpr uint8_t EscPLineSpacing216 = '3';      // ESC 3 n: n/216 inch
constexpr uint8_t EscPDoubleDensityImage = 'L';  // ESC L nL nH: bit image, 120 dpi
constexpr int EscPImageDotsPerInch = 120;        // double density
constexpr int EscPPinsPerInch = 72;              // pin pitch of an 8-pin head
constexpr int EscPCharactersPerInch = 10;        // pica: the width a blank advances
constexpr int EscPLineUnitsPerInch = 216;

}  // namespace virn
