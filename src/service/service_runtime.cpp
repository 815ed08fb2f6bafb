#include "service/service_runtime.h"

#include "platform/service_dispatcher.h"
#include "service/service_worker.h"

#include <cstdio>
#include <chrono>
#include <exception>
#include <system_error>

namespace korvel {

namespace {

constexpr std::uint32_t KStartWaitHint = 1000;
constexpr std::uint32_t KStopWaitHint = 30000;
constexpr std::chrono::milliseconds KStopRenewInterval{KStopWaitHint / 3};

std::uint32_t ErrorCodeOf(const std::system_error& AError) {
  const int Code = AError.code().value();
  return Code > 0 ? std::uint32_t(Code) : 1;
}

}  // namespace

TServiceRuntime::TServiceRuntime(TServiceHost& AHost, TSyncEngineServices AServices)
    : FHost(AHost), FServices(std::move(AServices)) {}

TServiceStatus TServiceRuntime::Status() const {
  std::lock_guard Guard(FLock);
  return FStatus;
}

void TServiceRuntime::ReportLocked(TServiceState AState, std::uint32_t AWin32ExitCode,
                                   std::uint32_t AWaitHint) {
  FReported = true;
  FStatus.CurrentState = AState;
  FStatus.Win32ExitCode = AWin32ExitCode;
  FStatus.WaitHint = AWaitHint;
  FStatus.ControlsAccepted = AState == TServiceState::stStartPending
                                 ? 0
                                 : KServiceAcceptStop | KServiceAcceptShutdown;
  if (AState == TServiceState::stRunning || AState == TServiceState::stStopped)
    FStatus.CheckPoint = 0;
  else
    ++FStatus.CheckPoint;
  FHost.ReportStatus(FStatus);
}

void TServiceRuntime::StopLocked() {
  ReportLocked(TServiceState::stStopPending, 0, KStopWaitHint);
  if (FStopEvent) FStopEvent->Set();
}

void TServiceRuntime::ReportServiceStatus(TServiceState AState, std::uint32_t AWin32ExitCode,
                                          std::uint32_t AWaitHint) {
  std::lock_guard Guard(FLock);
  ReportLocked(AState, AWin32ExitCode, AWaitHint);
  if (AState == TServiceState::stRunning && FStopDeferred) {
    FStopDeferred = false;
    StopLocked();
  }
}

void TServiceRuntime::ServiceCtrlHandler(std::uint32_t AControl) {
  std::lock_guard Guard(FLock);
  switch (AControl) {
    case KServiceControlStop:
    case KServiceControlShutdown:
      if (FStatus.CurrentState == TServiceState::stStopped && FReported) return;  // nothing left to stop
      if ((FStatus.ControlsAccepted & KServiceAcceptStop) == 0) {
        FStopDeferred = true;
        return;
      }
      StopLocked();
      return;
    case KServiceControlInterrogate:
      FHost.ReportStatus(FStatus);
      return;
    default:
      return;
  }
}

void TServiceRuntime::ServiceMain() {
  {
    std::lock_guard Guard(FLock);
    FStatus.ServiceType = KServiceOwnProcess;
    FStatus.ServiceSpecificExitCode = 0;
  }
  ReportServiceStatus(TServiceState::stStartPending, 0, KStartWaitHint);

  std::shared_ptr<TManualResetEvent> StopEvent;
  try {
    StopEvent = std::make_shared<TManualResetEvent>();
  } catch (const std::system_error& Error) {
    ReportServiceStatus(TServiceState::stStopped, ErrorCodeOf(Error), 0);
    return;
  }
  {
    std::lock_guard Guard(FLock);
    FStopEvent = StopEvent;
  }

  std::unique_ptr<TServiceWorker> Worker;
  try {
    Worker = std::make_unique<TServiceWorker>(*StopEvent, FServices);
  } catch (const std::system_error& Error) {
    {
      std::lock_guard Guard(FLock);
      FStopEvent.reset();
    }
    ReportServiceStatus(TServiceState::stStopped, ErrorCodeOf(Error), 0);
    return;
  }

  ReportServiceStatus(TServiceState::stRunning, 0, 0);
  StopEvent->Wait();

  Worker->Terminate();
  // A scheduled dump holds the engine up to the tool's limit and then the archive: while one runs,
  // the stop report is renewed (a new check point), so the service manager keeps waiting for it.
  while (!Worker->WaitFor(KStopRenewInterval))
    if (Worker->BackupRunning()) ReportServiceStatus(TServiceState::stStopPending, 0, KStopWaitHint);
  Worker->WaitFor();
  Worker.reset();
  {
    std::lock_guard Guard(FLock);
    FStopEvent.reset();
  }
  ReportServiceStatus(TServiceState::stStopped, 0, 0);
}

int RunServiceDispatcher() {
  try {
    return RunSystemServiceDispatcher("KorvelServis", [](TServiceHost& AHost) {
      return std::make_unique<TServiceRuntime>(AHost);
    });
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "KorvelServis: servis baslatilamadi: %s\n", Error.what());
    return 1;
  }
}

}  // namespace korvel
