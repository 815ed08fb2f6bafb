#pragma once
// The program entry of KorvelServis: picks one role from the command line and plays it.

#include <functional>

namespace korvel {

// The control panel, opened when no switch is given; returns the exit code.
using TPanelRole = std::function<int(int argc, char** argv)>;

// Returns the process's exit code. Without APanel, the panel role prints the usage.
int RunKorvelServis(int argc, char** argv, const TPanelRole& APanel = {});

}  // namespace korvel
