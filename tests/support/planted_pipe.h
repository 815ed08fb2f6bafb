#pragma once
// A pipe planted at a file's name, as another account that can write the folder might leave one.

#include <sys/stat.h>

#include <string>

namespace korvel::test {

// True when the pipe was made.
inline bool PlantPipe(const std::string& APath) { return ::mkfifo(APath.c_str(), 0666) == 0; }

}  // namespace korvel::test
