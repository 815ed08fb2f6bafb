#include "service/program_entry.h"

#include "config/config_manager.h"
#include "logging/logger.h"
#include "platform/app_dir.h"
#include "service/check_command.h"
#include "service/command_line.h"
#include "service/service_files.h"
#include "service/service_install.h"
#include "service/service_runtime.h"
#include "service/servis_identity.h"

#include <cstdio>
#include <string>
#include <vector>

namespace korvel {

int RunKorvelServis(int argc, char** argv, const TPanelRole& APanel) {
  const std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const TProgramRole Role = ParseCommandLine(Args);
  if (Role == TProgramRole::prService) return RunServiceDispatcher();
  if (Role == TProgramRole::prVerify || Role == TProgramRole::prRepair)
    return RunCheckCommand(Role == TProgramRole::prRepair, ConfigManager(), Logger(), stdout);
  if (Role == TProgramRole::prHelp || (Role == TProgramRole::prPanel && !APanel)) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (Role == TProgramRole::prPanel) return APanel(argc, argv);

  const auto Control = CreateSystemServiceControl(KorvelServisIdentity());
  switch (Role) {
    case TProgramRole::prInstall: {
      const bool Elevated = RunningElevated();
      TServiceChangeResult Result = InstallService(*Control, Elevated, ExecutablePath());
      // With rights the service was registered here: its account gets its files too.
      if (Result.Done() && Elevated) Result = GrantInstallationFiles(GetAppDir());
      return ReportServiceChange(Result, "KorvelServis kurulamadı", stderr);
    }
    case TProgramRole::prUninstall:
      return ReportServiceChange(UninstallService(*Control, RunningElevated()), "KorvelServis kaldırılamadı", stderr);
    case TProgramRole::prStart:
      return ReportServiceChange(Control->Start(), "KorvelServis başlatılamadı", stderr);
    case TProgramRole::prStop:
      return ReportServiceChange(Control->Stop(), "KorvelServis durdurulamadı", stderr);
    default:
      return 0;
  }
}

}  // namespace korvel
