#include "backup/backup_schedule.h"

namespace korvel {

bool TBackupSchedule::RunDueSlot(const TBackupSettings& ASettings, TDateTime ANow,
                                 const std::function<bool(std::int32_t AHour)>& ARun) {
  const auto Hour = std::int32_t(SplitDateTime(ANow).Hour);
  const TDate Today = DateOf(ANow);
  const auto RunSlot = [&](std::int32_t ASaat, TDate& ALastBackup) {
    if (Hour < ASaat || Today <= ALastBackup) return false;
    // A failed slot keeps its date, so it is due again at the next check.
    if (ARun(ASaat)) ALastBackup = Today;
    return true;
  };
  return RunSlot(ASettings.Saat1, FLastBackup1) || RunSlot(ASettings.Saat2, FLastBackup2);
}

}  // namespace korvel
