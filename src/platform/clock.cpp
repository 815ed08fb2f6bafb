#include "platform/clock.h"

#include <mutex>

namespace korvel {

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

TDateTime TClock::UtcNow() const {
  const TSystemClock System;
  // Zones are whole minutes from UTC; the two readings lie a moment apart.
  const auto Offset = std::chrono::round<std::chrono::minutes>(System.Now() - System.UtcNow());
  return Now() - Offset;
}

}  // namespace korvel
