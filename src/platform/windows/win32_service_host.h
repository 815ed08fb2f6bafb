#pragma once
// Status reports to the service control manager through the handle the control handler's
// registration gave.

#include "platform/service_host.h"
#include "platform/windows/win32.h"

namespace korvel {

class TWin32ServiceHost final : public TServiceHost {
 public:
  void Bind(SERVICE_STATUS_HANDLE AHandle) { FHandle = AHandle; }
  void ReportStatus(const TServiceStatus& AStatus) noexcept override;

 private:
  SERVICE_STATUS_HANDLE FHandle = nullptr;
};

}  // namespace korvel
