#include "platform/clock.h"

#include <ctime>

namespace korvel {

TDateTime TSystemClock::Now() const {
  timespec Ts{};
  clock_gettime(CLOCK_REALTIME, &Ts);
  tm Local{};
  localtime_r(&Ts.tv_sec, &Local);
  return MakeDateTime(Local.tm_year + 1900, unsigned(Local.tm_mon + 1), unsigned(Local.tm_mday),
                      unsigned(Local.tm_hour), unsigned(Local.tm_min),
                      unsigned(Local.tm_sec > 59 ? 59 : Local.tm_sec),
                      unsigned(Ts.tv_nsec / 1000000));
}

TDateTime TSystemClock::UtcNow() const {
  timespec Ts{};
  clock_gettime(CLOCK_REALTIME, &Ts);
  tm Utc{};
  gmtime_r(&Ts.tv_sec, &Utc);
  return MakeDateTime(Utc.tm_year + 1900, unsigned(Utc.tm_mon + 1), unsigned(Utc.tm_mday), unsigned(Utc.tm_hour),
                      unsigned(Utc.tm_min), unsigned(Utc.tm_sec > 59 ? 59 : Utc.tm_sec),
                      unsigned(Ts.tv_nsec / 1000000));
}

}  // namespace korvel
