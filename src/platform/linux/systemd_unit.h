#pragma once
// The systemd unit that runs a service of this system.

#include "platform/service_control.h"

#include <string>

namespace korvel {

// The executable of a unit's command line, quoted so systemd reads back exactly APath (blanks,
// '%' specifiers and '$' signs included). Throws std::invalid_argument for a path systemd refuses
// to run: one that is not absolute or holds quotes, backslashes or control characters.
std::string QuoteExecutableForSystemd(const std::string& APath);

// The unit file text that runs AExecutablePath with "/service" as a notify service.
std::string SystemdUnitText(const TServiceIdentity& AIdentity, const std::string& AExecutablePath);

}  // namespace korvel
