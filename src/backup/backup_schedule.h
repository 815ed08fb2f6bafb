#pragma once
// The twice-daily slot rule of the scheduled dumps: from its hour on, a slot is due once a day
// until a dump of it succeeds; the first slot goes before the second, and at most one slot runs
// per check. A failed dump is tried again after a pause that grows (KRetryPauses); after the last
// pause the slot is given up for its day and the next slot comes. Both the service's loop and the
// backup engine's own check use it.

#include "config/app_config.h"
#include "platform/date_time.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace korvel {

// "Never" for the slot dates.
inline constexpr TDate KZeroDate = std::chrono::floor<std::chrono::days>(KZeroDateTime);

// The pauses after a slot's first, second and third failure in a row; a failure after the last
// pause gives the slot up for its day, and the next slot still waits the last pause. A disk that
// is full or a server that is away stays so for a while: trying again at every cycle would only
// run the same failing dump over and over.
inline constexpr std::array<std::chrono::minutes, 3> KRetryPauses = {std::chrono::minutes(5), std::chrono::minutes(15),
                                                                     std::chrono::minutes(60)};

// What one check did.
struct TSlotRun {
  bool Ran = false;        // a slot was due and its dump was attempted
  std::int32_t Hour = 0;   // the hour of that slot
  bool Succeeded = false;  // and its dump succeeded
  // After a failure: the pause before the slot is tried again; zero when it is given up for the day.
  std::chrono::minutes RetryIn{0};
};

class TBackupSchedule {
 public:
  // Runs ARun with the hour of the first slot due at ANow, if any and if no pause after a failure
  // lasts; a true result marks that slot done for ANow's day.
  TSlotRun RunDueSlot(const TBackupSettings& ASettings, TDateTime ANow,
                      const std::function<bool(std::int32_t AHour)>& ARun);

  // Day of the last successful dump of each slot; KZeroDate until then.
  TDate LastBackup1() const { return FSlot1.LastBackup; }
  TDate LastBackup2() const { return FSlot2.LastBackup; }

 private:
  struct TSlot {
    TDate LastBackup = KZeroDate;
    TDate GivenUp = KZeroDate;  // the day it failed after the last pause
  };

  TSlot FSlot1;
  TSlot FSlot2;
  // The slot failing now (1 or 2, 0 when none), the day it failed on, its failures in a row.
  int FFailing = 0;
  TDate FFailingDay = KZeroDate;
  std::size_t FFailures = 0;
  // The pause after the last failure, from when it began; zero when none lasts.
  TDateTime FPauseFrom = KZeroDateTime;
  std::chrono::minutes FPause{0};
};

// The backup log's line for a failed scheduled dump: when it is tried again.
std::string RetryMessage(const TSlotRun& ARun);

}  // namespace korvel
