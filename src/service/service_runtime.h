#pragma once
// The service's life as its service manager sees it: the status it reports, the controls it
// answers and its main function.

#include "platform/service_dispatcher.h"
#include "platform/service_host.h"
#include "platform/service_status.h"
#include "platform/manual_reset_event.h"
#include "sync/sync_engine.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace korvel {

class TServiceRuntime final : public TServiceProgram {
 public:
  // The worker's engine works with AServices.
  explicit TServiceRuntime(TServiceHost& AHost, TSyncEngineServices AServices = ProcessServices());

  // Sets state, exit code and wait hint, derives controls accepted and check point, reports.
  void ReportServiceStatus(TServiceState AState, std::uint32_t AWin32ExitCode,
                           std::uint32_t AWaitHint);
  // Stop and shutdown: report stop pending and set the stop event. Interrogate: report again.
  // A stop that comes while no control is accepted (before the first report, or start pending)
  // is kept and answered as soon as the service reports running, so an early request is never lost.
  void ServiceCtrlHandler(std::uint32_t AControl) override;
  // Reports start pending, runs the worker until the stop event is set, reports stopped.
  void ServiceMain() override;

  TServiceStatus Status() const;

 private:
  void ReportLocked(TServiceState AState, std::uint32_t AWin32ExitCode, std::uint32_t AWaitHint);
  void StopLocked();

  TServiceHost& FHost;
  TSyncEngineServices FServices;
  mutable std::mutex FLock;
  TServiceStatus FStatus;
  bool FStopDeferred = false;
  bool FReported = false;  // a status has been reported: "stopped" then means the end
  std::shared_ptr<TManualResetEvent> FStopEvent;
};

// Runs the service "KorvelServis" on the calling (main) thread until it has stopped: the service
// manager's stop and shutdown controls, and the system's stop requests in a run by hand, reach
// ServiceCtrlHandler. Returns the exit code.
int RunServiceDispatcher();

}  // namespace korvel
