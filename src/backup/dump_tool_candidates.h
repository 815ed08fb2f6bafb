#pragma once
// Where the dump tool is looked for, in order; the first that exists is used.

#include <string>
#include <vector>

namespace korvel {

// AExeDir is the executable's folder with its trailing separator; the first candidates lie below it.
std::vector<std::string> DefaultDumpToolCandidates(const std::string& AExeDir);

}  // namespace korvel
