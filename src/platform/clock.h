#pragma once
// The process clock: every "now" of the engines and logs is read here, so tests can set it.

#include "platform/date_time.h"

#include <memory>

namespace korvel {

class TClock {
 public:
  virtual ~TClock() = default;
  // The current local date-time.
  virtual TDateTime Now() const = 0;
  // The same moment in UTC. By default Now() moved by the system's present offset from UTC, so a
  // clock that only says its local time still compares as an instant.
  virtual TDateTime UtcNow() const;
};

// The system's local time.
class TSystemClock final : public TClock {
 public:
  TDateTime Now() const override;
  TDateTime UtcNow() const override;
};

// The process clock (the system clock unless replaced).
std::shared_ptr<const TClock> Clock();
// Replaces the process clock; an empty pointer restores the system clock.
void SetClock(std::shared_ptr<const TClock> AClock);
// Shorthand for Clock()->Now().
TDateTime Now();

}  // namespace korvel
