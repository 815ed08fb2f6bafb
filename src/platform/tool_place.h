#pragma once
// Whether an outside program lies where only administrators can change it, before this program
// runs it with its own rights and hands it secrets.

#include <optional>
#include <string>

namespace korvel {

// Why the program at APath (an existing file) could be changed or replaced by an account other than
// an administrative one or the one this process runs as, or nothing when it cannot. On Windows the
// program and every folder up to the root are checked (see AdminOnlyProblem); on Linux nothing is
// refused here.
std::optional<std::string> ToolPlaceProblem(const std::string& APath);

}  // namespace korvel
