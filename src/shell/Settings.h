// Bringing the state to life at start-up and putting it away at quit,
// with the settings file MORBVIRN.CFG.
#pragma once
#include <string>

#include "shell/Program.h"

namespace virn {

constexpr const char* SettingsFile = "MORBVIRN.CFG";

void InitialiseState(Program& p);
void SaveSettingsAndRelease(Program& p);
// A real as files hold it: three decimals, right-aligned in five characters.
std::string RealText(double value);

}  // namespace virn
