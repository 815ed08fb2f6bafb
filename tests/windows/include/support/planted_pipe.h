#pragma once
// Windows keeps pipes apart from file names, so none can be planted at one: the cases that plant
// one are left out of the Windows run (tests/windows/CMakeLists.txt, window_tests.cmake). This only
// lets the files that hold them compile.

#include <string>

namespace korvel::test {

inline bool PlantPipe(const std::string&) { return false; }
inline void FreeAStuckReader(const std::string&) {}

}  // namespace korvel::test
