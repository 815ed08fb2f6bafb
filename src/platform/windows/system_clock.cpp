#include "platform/clock.h"

#include "platform/windows/win32.h"

namespace korvel {

TDateTime TSystemClock::Now() const {
  SYSTEMTIME Local{};
  ::GetLocalTime(&Local);
  return MakeDateTime(Local.wYear, Local.wMonth, Local.wDay, Local.wHour, Local.wMinute,
                      Local.wSecond > 59 ? 59 : Local.wSecond, Local.wMilliseconds);
}

TDateTime TSystemClock::UtcNow() const {
  SYSTEMTIME Utc{};
  ::GetSystemTime(&Utc);
  return MakeDateTime(Utc.wYear, Utc.wMonth, Utc.wDay, Utc.wHour, Utc.wMinute, Utc.wSecond > 59 ? 59 : Utc.wSecond,
                      Utc.wMilliseconds);
}

}  // namespace korvel
