#pragma once
// What the service's own account may use of its installation: it reads the settings, writes its
// state, its logs and the backup folder of the settings; nothing else beside the program.

#include "platform/service_control.h"

#include <string>
#include <vector>

namespace korvel {

struct TServiceFiles {
  std::string ConfigPath;    // read
  std::string StatePath;     // read and written
  std::string LogFolder;     // read and written, with what is in it
  std::string BackupFolder;  // the same; empty: none set
};

// Grants the account of the service AServiceName what AFiles lists, keeping every other entry of
// each access list. Returns one line for each grant that failed; empty when all were given.
std::vector<std::string> GrantServiceFiles(const std::string& AServiceName, const TServiceFiles& AFiles);

// The install's part, with rights, for the installation in AAppDir (with its trailing separator):
// makes what is missing (the settings with their defaults, the state, the log and backup folders),
// then grants them to KorvelServis's account.
TServiceChangeResult GrantInstallationFiles(const std::string& AAppDir);

}  // namespace korvel
