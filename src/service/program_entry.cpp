#include "service/program_entry.h"

#include "service/command_line.h"
#include "service/service_install.h"
#include "service/service_runtime.h"

#include <cstdio>
#include <string>
#include <vector>

namespace korvel {

int RunKorvelServis(int argc, char** argv) {
  const std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (ParseCommandLine(Args)) {
    case TProgramRole::prInstall:
      InstallService();
      return 0;
    case TProgramRole::prUninstall:
      UninstallService();
      return 0;
    case TProgramRole::prStart:
      StartServiceCommand(*CreateSystemServiceControl());
      return 0;
    case TProgramRole::prStop:
      StopServiceCommand(*CreateSystemServiceControl());
      return 0;
    case TProgramRole::prService:
      return RunServiceDispatcher();
    case TProgramRole::prHelp:
    case TProgramRole::prPanel:
      // The control panel comes later; until then the terminal gets the usage.
      std::fputs(UsageText().c_str(), stdout);
      return 0;
  }
  return 0;
}

}  // namespace korvel
