#pragma once
// Where the system finds a program named without a path.

#include <string>
#include <string_view>

namespace korvel {

// The full path of AProgram: as given when it names a path, else the first executable of that
// name on the search path (on Windows also with ".exe" added); AProgram itself when none is found.
std::string FindProgramOnPath(const std::string& AProgram);

// The file of the program AName as this system names it: AName itself on Linux, with ".exe" on
// Windows.
std::string ProgramFileName(std::string_view AName);

}  // namespace korvel
