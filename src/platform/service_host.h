#pragma once
// The service manager's side of a running service: where status reports go.

#include "platform/service_status.h"

#include <memory>

namespace korvel {

class TServiceHost {
 public:
  virtual ~TServiceHost() = default;
  // Passes one status report on; never throws, the result is not examined.
  virtual void ReportStatus(const TServiceStatus& AStatus) noexcept = 0;
};

// The host of this machine's service manager. Without one (a run by hand) reports go nowhere.
std::unique_ptr<TServiceHost> CreateSystemServiceHost();

}  // namespace korvel
