#include "db/db_wait.h"

#include <mysql.h>

#include <cerrno>

namespace korvel {

namespace {

thread_local const TDbWaitRule* GCurrentRule = nullptr;
thread_local bool GWaitCancelled = false;

// The library calls this whenever a read, a write or the connect would block; ATimeoutMs is the
// connection's own time-out for that kind of wait (negative: none). Below 1 means failure; a
// time-out answers -1 all the same, since the library's connect on Windows takes only a negative
// answer as failure (and would count the time-out as connected).
int WaitHook(my_socket ASocket, my_bool AIsRead, int ATimeoutMs) {
  const TDbWaitRule* Rule = GCurrentRule;
  int Timeout = ATimeoutMs > 0 ? ATimeoutMs : -1;
  if (Rule && Rule->LimitMs >= 0 && (Timeout < 0 || Timeout > Rule->LimitMs)) Timeout = Rule->LimitMs;
  switch (WaitForSocket(std::intptr_t(ASocket), AIsRead != 0, Timeout, Rule ? Rule->Cancel : nullptr)) {
    case TSocketWaitResult::swReady:
      return 1;
    case TSocketWaitResult::swTimedOut:
      errno = ETIMEDOUT;
      return -1;
    case TSocketWaitResult::swCancelled:
      GWaitCancelled = true;
      errno = ECANCELED;
      return -1;
    case TSocketWaitResult::swFailed:
      break;
  }
  return -1;
}

}  // namespace

TDbWaitScope::TDbWaitScope(const TDbWaitRule& ARule) noexcept : FRule(ARule), FPrevious(GCurrentRule) {
  GCurrentRule = &FRule;
  GWaitCancelled = false;
}

TDbWaitScope::~TDbWaitScope() { GCurrentRule = FPrevious; }

bool WaitWasCancelled() noexcept { return GWaitCancelled; }

void InstallWaitHook(st_mysql* AHandle) {
  int (*Hook)(my_socket, my_bool, int) = &WaitHook;
  mysql_optionsv(AHandle, MARIADB_OPT_IO_WAIT, Hook);
}

}  // namespace korvel
