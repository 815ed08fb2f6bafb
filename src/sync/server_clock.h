#pragma once
// Reads a server's clock together with the oldest work still open on it.

#include "db/db_connection.h"
#include "sync/change_windows.h"

namespace korvel {

// The server's clock on both scales and the earliest change time that the other sessions' open
// work may have given its rows, from a session in KSessionTimeZone. Without the right to see that
// work (the PROCESS privilege), OldestOpenWork stays empty and AOpenWorkVisible is set false.
// Other errors are raised.
TServerClock ReadServerClock(TDbConnection& AConnection, bool& AOpenWorkVisible);

}  // namespace korvel
