#include "sync/server_clock.h"

namespace korvel {

namespace {

// A transaction's start is kept in whole seconds; a running statement's age too, and a statement
// may have begun (and so stamped its rows) before its transaction was registered.
constexpr const char* KClockWithOpenWorkSql =
    "SELECT NOW(6) AS serverNow, LEAST("
    "COALESCE((SELECT MIN(trx_started) FROM information_schema.INNODB_TRX), NOW(6)), "
    "COALESCE((SELECT NOW(6) - INTERVAL (MAX(TIME) + 1) SECOND FROM information_schema.PROCESSLIST "
    "WHERE COMMAND = 'Query' AND ID <> CONNECTION_ID()), NOW(6))) AS oldestWork";
constexpr const char* KClockSql = "SELECT NOW(6) AS serverNow";

// ER_SPECIFIC_ACCESS_DENIED_ERROR, ER_DBACCESS_DENIED_ERROR, ER_TABLEACCESS_DENIED_ERROR
bool IsAccessDenied(unsigned ACode) { return ACode == 1227 || ACode == 1044 || ACode == 1142; }

}  // namespace

TServerClock ReadServerClock(TDbConnection& AConnection, bool& AOpenWorkVisible) {
  if (AOpenWorkVisible) {
    try {
      TDbResult Result = AConnection.Open(KClockWithOpenWorkSql, TResultMode::rmBuffered);
      const TDateTime Now = Result.AsDateTime(0);
      return {Now, std::min(Now, Result.AsDateTime(1))};
    } catch (const TDbError& AError) {
      if (!IsAccessDenied(AError.Code()) || !AConnection.Connected()) throw;
      AOpenWorkVisible = false;
    }
  }
  TDbResult Result = AConnection.Open(KClockSql, TResultMode::rmBuffered);
  return {Result.AsDateTime(0), std::nullopt};
}

}  // namespace korvel
