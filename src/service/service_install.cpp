#include "service/service_install.h"

namespace korvel {

TServiceChangeResult InstallService(TServiceControl& AControl, bool AElevated,
                                    const std::string& AExecutablePath) {
  return AElevated ? AControl.Register(AExecutablePath) : AControl.Install();
}

TServiceChangeResult UninstallService(TServiceControl& AControl, bool AElevated) {
  return AElevated ? AControl.Unregister() : AControl.Uninstall();
}

int ReportServiceChange(const TServiceChangeResult& AResult, const std::string& AFailure, std::FILE* AOut) {
  if (AResult.Done()) return 0;
  const std::string Line = AFailure + (AResult.Message.empty() ? "" : ": " + AResult.Message) + "\n";
  std::fputs(Line.c_str(), AOut);
  return 1;
}

}  // namespace korvel
