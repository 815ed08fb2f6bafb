#pragma once
// The connection test of both windows: connect with the settings given and read the version.

#include "config/app_config.h"
#include "db/db_connection.h"

#include <string>

namespace korvel {

// The version statement each window sends, as each has always written it.
inline constexpr const char* KPanelVersionQuery = "SELECT VERSION() as ver";
inline constexpr const char* KManagerVersionQuery = "SELECT VERSION() AS ver";

// Connects with AConfig on a connection of its own, reads the column "ver" of AQuery (one of the
// version statements above) and closes again. Returns the version text; throws TDbError with the
// server's or the library's message.
std::string ProbeServerVersion(const TDbConfig& AConfig, const char* AQuery, TDbConnectOptions AOptions = {});

}  // namespace korvel
