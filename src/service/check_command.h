#pragma once
// KorvelServis /verify and /repair: the consistency check of the synced tables on the command
// line, with the settings beside the executable. Safe beside a running service.

#include <cstdio>

namespace korvel {

class TConfigManager;
class TLogger;

// Prints the report to AOut and logs the same lines; returns the exit code: 0 everything
// matches, 1 something differs (after a repair: still differs, or is on one side only), 2
// something could not be compared.
int RunCheckCommand(bool ARepair, TConfigManager& AConfigManager, TLogger& ALogger, std::FILE* AOut);

}  // namespace korvel
