#include "service/check_command.h"

#include "config/config_manager.h"
#include "logging/logger.h"
#include "sync/consistency_check.h"

namespace korvel {

int RunCheckCommand(bool ARepair, TConfigManager& AConfigManager, TLogger& ALogger, std::FILE* AOut) {
  TCheckReport Report;
  Report.Repair = ARepair;
  if (AConfigManager.LoadConfig()) {
    TCheckOptions Options;
    Options.Repair = ARepair;
    Report = RunConsistencyCheck(AConfigManager.Config(), ALogger, nullptr, Options);
  } else {
    Report.Failure = "ayar dosyası okunamadı: " + AConfigManager.ConfigPath();
  }
  const int ExitCode = Report.ExitCode();
  const TLogLevel Level = ExitCode == 0 ? TLogLevel::llInfo : ExitCode == 1 ? TLogLevel::llWarning : TLogLevel::llError;
  for (const std::string& Line : Report.Lines()) {
    std::fputs((Line + "\n").c_str(), AOut);
    ALogger.Log(Line, Level);
  }
  std::fflush(AOut);
  return ExitCode;
}

}  // namespace korvel
