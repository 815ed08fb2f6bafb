#include "sync/backup_hook.h"

#include "backup/backup_engine.h"
#include "platform/clock.h"

#include <fmt/format.h>

namespace korvel {

TBackupHook::TBackupHook(std::function<TBackupEngine&()> ABackupEngine) : FBackupEngine(std::move(ABackupEngine)) {}

void TBackupHook::Run(const TAppConfig& ASettings) {
  if (!ASettings.Backup.Aktif || ASettings.Backup.Klasor.empty()) return;
  // The backup engine always gets the latest branch settings, also in cycles without a slot due.
  TBackupEngine& Engine = FBackupEngine();
  Engine.Configure(ASettings.Local);
  Engine.SetSettings(ASettings.Backup);
  const TSlotRun Slot = FSchedule.RunDueSlot(ASettings.Backup, Now(), [&Engine](std::int32_t AHour) {
    Engine.Log(fmt::format("[INF] Zamanlanmış yedek başlıyor (Saat {}:00)...", AHour));
    return Engine.DoBackup(fmt::format("Zamanlanmış {}:00", AHour));
  });
  // Once per failure: the cycles of the pause that follows stay silent.
  if (Slot.Ran && !Slot.Succeeded) Engine.Log(RetryMessage(Slot));
}

}  // namespace korvel
