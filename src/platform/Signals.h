// Ctrl-C, kill and a closed terminal end the program as Q does: the first
// SIGINT, SIGTERM or SIGHUP is noted and seen at the next keyboard access;
// a second one during the shutdown ends the process at once.
#pragma once

namespace virn {

void InstallQuitSignals();
bool QuitSignalled();

}  // namespace virn
