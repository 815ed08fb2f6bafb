#include "support/test_clock.h"

namespace korvel::test {

TManualClock::TManualClock()
    : FNow(std::chrono::floor<std::chrono::seconds>(TSystemClock().Now())) {}

TManualClock::TManualClock(TDateTime AStart) : FNow(AStart) {}

TDateTime TManualClock::Now() const {
  std::lock_guard Guard(FLock);
  return FNow;
}

void TManualClock::Set(TDateTime ATime) {
  std::lock_guard Guard(FLock);
  FNow = ATime;
}

void TManualClock::Advance(std::chrono::milliseconds AStep) {
  std::lock_guard Guard(FLock);
  FNow += AStep;
}

TClockOverride::TClockOverride(std::shared_ptr<const TClock> AClock) : FPrevious(Clock()) {
  SetClock(std::move(AClock));
}

TClockOverride::~TClockOverride() { SetClock(std::move(FPrevious)); }

}  // namespace korvel::test
