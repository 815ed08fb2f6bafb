#pragma once
// The change windows' memory in a file of the service's own beside the state file, so that a
// restart (a reboot that also corrects a server's clock) still reaches back as far as the last
// pass's clocks require.

#include "sync/change_windows.h"

#include <optional>
#include <string>

namespace korvel {

class TLogger;

// The file beside the state file at AStatePath.
std::string WindowMemoryPath(const std::string& AStatePath);

// What the file holds; nothing when there is no file. A file that cannot be read or is damaged
// counts as none, with a log line.
std::optional<TWindowMemory> LoadWindowMemory(const std::string& APath, TLogger& ALogger);

// Replaces the file at once, readable by its owner only; a failure (a full disk) is logged.
void SaveWindowMemory(const std::string& APath, const TWindowMemory& AMemory, TLogger& ALogger);

}  // namespace korvel
