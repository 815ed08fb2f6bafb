#pragma once
// The systemd unit that runs a service of this system.

#include "platform/service_control.h"

#include <string>

namespace korvel {

// The executable of a unit's command line, quoted so systemd reads back exactly APath (blanks,
// '%' specifiers and '$' signs included). Throws std::invalid_argument for a path systemd refuses
// to run: one that is not absolute or holds quotes, backslashes or control characters.
std::string QuoteExecutableForSystemd(const std::string& APath);

// Who the service runs as.
struct TUnitAccount {
  std::string User;
  std::string Group;
  bool operator==(const TUnitAccount&) const = default;
};

// The owner of AFolder with that user's primary group: names where the system knows them, else
// the numbers. Throws std::system_error when AFolder cannot be examined.
TUnitAccount FolderOwnerAccount(const std::string& AFolder);

// The unit file text that runs AExecutablePath with "/service" as a notify service, as AAccount,
// with least privilege: no capabilities, a sandbox that leaves the network, the executable's folder
// and any backup folder usable, and a stop that waits for a running dump.
std::string SystemdUnitText(const TServiceIdentity& AIdentity, const std::string& AExecutablePath,
                            const TUnitAccount& AAccount);
// The same as the owner of the executable's folder (root only when root owns that folder), so
// the service and a control panel of that user share every file beside the executable.
std::string SystemdUnitText(const TServiceIdentity& AIdentity, const std::string& AExecutablePath);

}  // namespace korvel
