#pragma once
// The connection test of both windows: connect with the settings given and read the version.

#include "config/app_config.h"
#include "db/db_connection.h"

#include <string>

namespace korvel {

// Connects with AConfig on a connection of its own, reads "SELECT VERSION()" and closes again.
// Returns the version text; throws TDbError with the server's or the library's message.
std::string ProbeServerVersion(const TDbConfig& AConfig, TDbConnectOptions AOptions = {});

}  // namespace korvel
