#pragma once
// The client library's network waits, under our control: each runs through one hook that also
// watches a cancel signal and caps how long a single wait may take. Used inside src/db only.

#include "platform/socket_wait.h"

struct st_mysql;

namespace korvel {

struct TDbWaitRule {
  const TCancelSignal* Cancel = nullptr;  // ends the waits once raised (after its grace)
  int LimitMs = -1;                       // longest single wait; negative: the library's own time-out
};

// Applies ARule to the library calls the current thread makes while the scope lives.
class TDbWaitScope {
 public:
  explicit TDbWaitScope(const TDbWaitRule& ARule) noexcept;
  ~TDbWaitScope();
  TDbWaitScope(const TDbWaitScope&) = delete;
  TDbWaitScope& operator=(const TDbWaitScope&) = delete;

 private:
  TDbWaitRule FRule;
  const TDbWaitRule* FPrevious;
};

// Routes every network wait of AHandle through the hook; before the handle connects.
void InstallWaitHook(st_mysql* AHandle);

// Whether a wait of the current thread was cut short by its cancel signal since the innermost
// scope began (the library then reports a lost connection).
bool WaitWasCancelled() noexcept;

}  // namespace korvel
