#pragma once
// The daily consistency check of the service's loop: once a day, from the hour after the first
// backup slot (03:00 when scheduled backups are off), it compares the synced tables with Merkez's
// and logs one line; a warning with the counts when something differs. Never in the service's
// first minutes: the passes that follow a start have the servers busy enough.

#include "backup/backup_schedule.h"
#include "config/app_config.h"
#include "platform/socket_wait.h"
#include "sync/row_copy.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvel {

class TLogger;

class TCheckHook {
 public:
  static constexpr std::int32_t KHourWithoutBackup = 3;
  static constexpr std::chrono::minutes KAfterStart{10};

  TCheckHook(TLogger& ALogger, std::shared_ptr<const TCancelSignal> ANetworkStop, TStopPredicate AStopRequested);

  // One cycle with the settings ASettings: runs the day's check when it is due and sync is on.
  void Run(const TAppConfig& ASettings);

  // The hour from which the day's check is due.
  static std::int32_t CheckHour(const TBackupSettings& ASettings);

 private:
  TLogger& FLogger;
  std::shared_ptr<const TCancelSignal> FNetworkStop;
  TStopPredicate FStopRequested;
  TDate FLastCheck = KZeroDate;       // in memory only: a restarted service checks again that day
  std::optional<TDateTime> FStarted;  // the first cycle's time
};

}  // namespace korvel
