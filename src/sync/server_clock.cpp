#include "sync/server_clock.h"

#include "sync/stamp_clock.h"

#include <string>

namespace korvel {

namespace {

// Work that may still commit rows stamped before this reading, in UTC:
//  - a statement under way, waiting for a lock included: it stamps its rows with its own start.
//    A plain SELECT stamps nothing, so a long read (a dump's) does not hold every window back;
//  - a transaction that has changed rows. trx_started comes in the server's system zone and marks
//    the transaction's first touch of a table, which a statement that first waited for a lock
//    reaches after stamping: the window that carries such a transaction is kept (ChangesOpen).
// A snapshot that has changed nothing (a dump's) stamps no row before its next statement.
const std::string KOpenWorkUtcSql =
    "LEAST(COALESCE((SELECT MIN(NOW(6) - INTERVAL ROUND(TIME_MS * 1000) MICROSECOND) "
    "FROM information_schema.PROCESSLIST WHERE COMMAND IN ('Query', 'Execute') AND ID <> CONNECTION_ID() "
    "AND TRIM(COALESCE(INFO, '')) NOT LIKE 'SELECT%'), NOW(6)), "
    "COALESCE((SELECT CONVERT_TZ(MIN(trx_started), 'SYSTEM', '+00:00') FROM information_schema.INNODB_TRX "
    "WHERE trx_rows_modified > 0), NOW(6)))";

std::string OnStampScale(const std::string& AUtcSql) {
  return "CONVERT_TZ(" + AUtcSql + ", '+00:00', @@global.time_zone)";
}

const std::string KClockSql = std::string("SELECT NOW(6) AS utcNow, ") + OnStampScale("NOW(6)") + " AS stampNow";
const std::string KClockWithOpenWorkSql =
    KClockSql + ", " + OnStampScale(KOpenWorkUtcSql) +
    " AS oldestWork, EXISTS(SELECT 1 FROM information_schema.INNODB_TRX WHERE trx_rows_modified > 0) AS changesOpen";

// ER_SPECIFIC_ACCESS_DENIED_ERROR, ER_DBACCESS_DENIED_ERROR, ER_TABLEACCESS_DENIED_ERROR
bool IsAccessDenied(unsigned ACode) { return ACode == 1227 || ACode == 1044 || ACode == 1142; }

}  // namespace

TServerClock ReadServerClock(TDbConnection& AConnection, bool& AOpenWorkVisible) {
  if (AOpenWorkVisible) {
    try {
      TDbResult Result = AConnection.Open(KClockWithOpenWorkSql, TResultMode::rmBuffered);
      const TDateTime Now = Result.AsDateTime(1);
      return {Now, std::min(Now, Result.AsDateTime(2)), Result.AsDateTime(0), Result.AsInteger(3) != 0};
    } catch (const TDbError& AError) {
      if (!IsAccessDenied(AError.Code()) || !AConnection.Connected()) throw;
      AOpenWorkVisible = false;
    }
  }
  TDbResult Result = AConnection.Open(KClockSql, TResultMode::rmBuffered);
  return {Result.AsDateTime(1), std::nullopt, Result.AsDateTime(0), false};
}

}  // namespace korvel
