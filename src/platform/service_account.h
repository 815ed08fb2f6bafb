#pragma once
// The rights a service's own account needs on the files it works with, given by whoever installs
// the service or changes its settings.

#include <cstdint>
#include <string>

namespace korvel {

enum class TServiceAccess : std::uint8_t {
  saRead,    // read a file (the settings)
  saModify,  // read, write, create and delete; for a folder also what is and comes in it
};

// Adds AAccess for the account of the service AServiceName to the access list of APath, an
// existing file or folder; every entry it has stays, and a protected list stays protected.
// Windows: the service's own account "NT SERVICE\<name>". Linux, where the service runs as the
// owner of its folder and reaches any backup folder through its unit: nothing to do.
// Throws std::system_error.
void GrantServiceAccount(const std::string& AServiceName, const std::string& APath, TServiceAccess AAccess);

// The account a service of that name runs as ("NT SERVICE\<name>" on Windows; empty on Linux,
// where the unit names it).
std::string ServiceAccountName(const std::string& AServiceName);

}  // namespace korvel
