#include "platform/clock.h"

#include <ctime>
#include <mutex>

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

namespace {
std::mutex GClockLock;
std::shared_ptr<const TClock>& ClockSlot() {
  static std::shared_ptr<const TClock> Slot = std::make_shared<TSystemClock>();
  return Slot;
}
}  // namespace

std::shared_ptr<const TClock> Clock() {
  std::lock_guard Guard(GClockLock);
  return ClockSlot();
}

void SetClock(std::shared_ptr<const TClock> AClock) {
  std::lock_guard Guard(GClockLock);
  ClockSlot() = AClock ? std::move(AClock) : std::make_shared<TSystemClock>();
}

TDateTime Now() { return Clock()->Now(); }

}  // namespace korvel
