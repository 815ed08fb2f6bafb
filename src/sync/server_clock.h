#pragma once
// Reads a server's clock together with the oldest work still open on it.

#include "db/db_connection.h"
#include "sync/change_windows.h"

namespace korvel {

// The server's NOW(6) and the start of the oldest transaction or running statement of the other
// sessions. Without the right to see those (the PROCESS privilege), OldestOpenWork stays empty
// and AOpenWorkVisible is set false. Other errors are raised.
TServerClock ReadServerClock(TDbConnection& AConnection, bool& AOpenWorkVisible);

}  // namespace korvel
