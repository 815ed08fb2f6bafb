#pragma once
// The file a test expects a program of that name to have: on Windows, with ".exe".

#include <string>

namespace korvel::test {

inline std::string ProgramFile(const std::string& AName) { return AName + ".exe"; }

}  // namespace korvel::test
