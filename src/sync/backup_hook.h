#pragma once
// The scheduled-backup hook of the service's loop: once per cycle, the day's two dumps of the
// branch database, at most one per cycle, each slot once a day until it succeeds; a failed one is
// tried again after a growing pause (see TBackupSchedule).

#include "backup/backup_schedule.h"
#include "config/app_config.h"

#include <functional>

namespace korvel {

class TBackupEngine;

class TBackupHook {
 public:
  // The backup engine is reached only when the hook has work for it, since making it looks for
  // the dump tool and writes that to the backup log.
  explicit TBackupHook(std::function<TBackupEngine&()> ABackupEngine);

  // One cycle with the settings ASettings: hands the branch database and the backup settings to
  // the backup engine, then runs the slot that is due, if any.
  void Run(const TAppConfig& ASettings);

 private:
  std::function<TBackupEngine&()> FBackupEngine;
  TBackupSchedule FSchedule;  // each slot's last scheduled dump and the pause after a failure, in memory only
};

}  // namespace korvel
