#pragma once
// A clock that tests set by hand, and the guard that makes it the process clock.

#include "platform/clock.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace korvel::test {

// Stands still until told otherwise; safe to read and move from several threads.
class TManualClock : public TClock {
 public:
  // Starts at the system's current local time, whole seconds.
  TManualClock();
  explicit TManualClock(TDateTime AStart);

  TDateTime Now() const override;
  void Set(TDateTime ATime);
  void Advance(std::chrono::milliseconds AStep);

 private:
  mutable std::mutex FLock;
  TDateTime FNow;
};

// Makes AClock the process clock for its lifetime, then puts the previous one back
// (the system clock, unless overrides are nested).
class TClockOverride {
 public:
  explicit TClockOverride(std::shared_ptr<const TClock> AClock);
  ~TClockOverride();
  TClockOverride(const TClockOverride&) = delete;
  TClockOverride& operator=(const TClockOverride&) = delete;

 private:
  std::shared_ptr<const TClock> FPrevious;
};

}  // namespace korvel::test
