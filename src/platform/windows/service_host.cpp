#include "platform/windows/win32_service_host.h"

namespace korvel {

void TWin32ServiceHost::ReportStatus(const TServiceStatus& AStatus) noexcept {
  if (FHandle == nullptr) return;
  SERVICE_STATUS Status{};
  Status.dwServiceType = AStatus.ServiceType;
  Status.dwCurrentState = DWORD(AStatus.CurrentState);
  Status.dwControlsAccepted = AStatus.ControlsAccepted;
  Status.dwWin32ExitCode = AStatus.Win32ExitCode;
  Status.dwServiceSpecificExitCode = AStatus.ServiceSpecificExitCode;
  Status.dwCheckPoint = AStatus.CheckPoint;
  Status.dwWaitHint = AStatus.WaitHint;
  ::SetServiceStatus(FHandle, &Status);
}

// Without the dispatcher's status handle (a run by hand) reports go nowhere.
std::unique_ptr<TServiceHost> CreateSystemServiceHost() { return std::make_unique<TWin32ServiceHost>(); }

}  // namespace korvel
