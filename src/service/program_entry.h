#pragma once
// The program entry of KorvelServis: picks one role from the command line and plays it.

namespace korvel {

// Returns the process's exit code.
int RunKorvelServis(int argc, char** argv);

}  // namespace korvel
