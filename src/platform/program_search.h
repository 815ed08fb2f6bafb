#pragma once
// Where the system finds a program named without a path.

#include <string>

namespace korvel {

// The full path of AProgram: as given when it names a path, else the first executable of that
// name on the search path (on Windows also with ".exe" added); AProgram itself when none is found.
std::string FindProgramOnPath(const std::string& AProgram);

}  // namespace korvel
