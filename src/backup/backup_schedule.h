#pragma once
// The twice-daily slot rule of the scheduled dumps: from its hour on, a slot is due once a day
// until a dump of it succeeds; the first slot goes before the second, and at most one slot runs
// per check. Both the service's loop and the backup engine's own check use it.

#include "config/app_config.h"
#include "platform/date_time.h"

#include <cstdint>
#include <functional>

namespace korvel {

// "Never" for the slot dates.
inline constexpr TDate KZeroDate = std::chrono::floor<std::chrono::days>(KZeroDateTime);

class TBackupSchedule {
 public:
  // Runs ARun with the hour of the first slot due at ANow, if any; a true result marks that slot
  // done for ANow's day. True when a slot was due, whatever its outcome.
  bool RunDueSlot(const TBackupSettings& ASettings, TDateTime ANow,
                  const std::function<bool(std::int32_t AHour)>& ARun);

  // Day of the last successful dump of each slot; KZeroDate until then.
  TDate LastBackup1() const { return FLastBackup1; }
  TDate LastBackup2() const { return FLastBackup2; }

 private:
  TDate FLastBackup1 = KZeroDate;
  TDate FLastBackup2 = KZeroDate;
};

}  // namespace korvel
