/*
 * Picks the one slot due at each check and runs it through ARun, keeping each slot's last success
 * and the failures in a row of one slot on one day. A failure starts a pause from ANow; the fourth
 * failure in a row gives the slot up for its day.
 */
#include "backup/backup_schedule.h"

#include <fmt/format.h>

namespace korvel {

TSlotRun TBackupSchedule::RunDueSlot(const TBackupSettings& ASettings, TDateTime ANow,
                                     const std::function<bool(std::int32_t AHour)>& ARun) {
  // A clock set back into the time before the failure ends the pause instead of stretching it.
  if (FPause.count() > 0 && ANow >= FPauseFrom && ANow < FPauseFrom + FPause) return {};

  const auto Hour = std::int32_t(SplitDateTime(ANow).Hour);
  const TDate Today = DateOf(ANow);
  const auto Due = [&](std::int32_t ASaat, const TSlot& ASlot) {
    return Hour >= ASaat && Today > ASlot.LastBackup && Today > ASlot.GivenUp;
  };
  // Slot 1 wins when both are due, so slot 2 waits until slot 1 succeeds or is given up.
  const int Number = Due(ASettings.Saat1, FSlot1) ? 1 : Due(ASettings.Saat2, FSlot2) ? 2 : 0;
  if (Number == 0) return {};
  TSlot& Slot = Number == 1 ? FSlot1 : FSlot2;
  // Failures count anew when another slot or a new day starts failing.
  if (Number != FFailing || Today != FFailingDay) {
    FFailing = Number;
    FFailingDay = Today;
    FFailures = 0;
  }

  TSlotRun Run;
  Run.Ran = true;
  Run.Hour = Number == 1 ? ASettings.Saat1 : ASettings.Saat2;
  Run.Succeeded = ARun(Run.Hour);
  if (Run.Succeeded) {
    Slot.LastBackup = Today;
    FFailing = 0;
    FFailures = 0;
    FPause = std::chrono::minutes(0);
    return Run;
  }
  ++FFailures;
  FPauseFrom = ANow;
  // Failures 1, 2, 3 pause 5, 15, 60 minutes; the 4th keeps 60 and gives up.
  FPause = KRetryPauses[std::min(FFailures, KRetryPauses.size()) - 1];
  if (FFailures > KRetryPauses.size()) {
    Slot.GivenUp = Today;
    FFailing = 0;
    FFailures = 0;
  } else {
    // Left zero on giving up, which RetryMessage reads as no retry today.
    Run.RetryIn = FPause;
  }
  return Run;
}

std::string RetryMessage(const TSlotRun& ARun) {
  if (ARun.RetryIn.count() > 0)
    return fmt::format("[WRN] Zamanlanmış yedek (Saat {}:00) {} dakika sonra yeniden denenecek.", ARun.Hour,
                       ARun.RetryIn.count());
  return fmt::format("[WRN] Zamanlanmış yedek (Saat {}:00) bugün yeniden denenmeyecek; sıradaki yedek bekleniyor.",
                     ARun.Hour);
}

}  // namespace korvel
