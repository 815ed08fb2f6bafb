#include "sync/check_hook.h"

#include "logging/logger.h"
#include "platform/clock.h"
#include "sync/consistency_check.h"

#include <algorithm>

namespace korvel {

TCheckHook::TCheckHook(TLogger& ALogger, std::shared_ptr<const TCancelSignal> ANetworkStop,
                       TStopPredicate AStopRequested)
    : FLogger(ALogger), FNetworkStop(std::move(ANetworkStop)), FStopRequested(std::move(AStopRequested)) {}

std::int32_t TCheckHook::CheckHour(const TBackupSettings& ASettings) {
  // After the first dump of the day has had its hour; a dump at 23:00 shares it.
  return ASettings.Aktif ? std::clamp(ASettings.Saat1 + 1, 0, 23) : KHourWithoutBackup;
}

void TCheckHook::Run(const TAppConfig& ASettings) {
  if (!ASettings.Sync.Aktif || FStopRequested()) return;
  const TDateTime Time = Now();
  if (!FStarted) FStarted = Time;
  const TDate Today = DateOf(Time);
  if (Time - *FStarted < KAfterStart || std::int32_t(SplitDateTime(Time).Hour) < CheckHour(ASettings.Backup) ||
      Today <= FLastCheck)
    return;
  // Once a day whatever the outcome: a server that cannot be reached is the sync's to report.
  FLastCheck = Today;

  TCheckOptions Options;
  Options.StopRequested = FStopRequested;
  const TCheckReport Report = RunConsistencyCheck(ASettings, FLogger, FNetworkStop, Options);
  if (FStopRequested()) return;
  if (Report.Failed())
    FLogger.Warning("Günlük tutarlılık denetimi yapılamadı: " + Report.Summary());
  else if (Report.Differing())
    FLogger.Warning("Günlük tutarlılık denetimi: fark var: " + Report.Summary() +
                    " (KorvelServis /verify ayrıntıyı verir)");
  else
    FLogger.Info("Günlük tutarlılık denetimi: fark yok (" + Report.Summary() + ")");
}

}  // namespace korvel
