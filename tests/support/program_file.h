#pragma once
// The file a test expects a program of that name to have: the name itself here; Windows has a form
// of its own (tests/windows/include/support/program_file.h).

#include <string>

namespace korvel::test {

inline std::string ProgramFile(const std::string& AName) { return AName; }

}  // namespace korvel::test
