#include "platform/stop_signals.h"

#include "platform/windows/win32.h"

#include <atomic>

namespace korvel {

namespace {

// One set of stop signals per process, as the console's handler list is.
std::atomic<HANDLE> GRequests{nullptr};
std::atomic<HANDLE> GWake{nullptr};

HANDLE AsHandle(std::intptr_t AHandle) { return reinterpret_cast<HANDLE>(AHandle); }

// Runs on a thread the system makes for each console event.
BOOL WINAPI OnConsoleControl(DWORD AType) {
  const HANDLE Requests = GRequests.load();
  if (Requests == nullptr) return FALSE;
  switch (AType) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ::ReleaseSemaphore(Requests, 1, nullptr);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends as soon as this returns: hold it until the service has stopped (the system
      // waits a few seconds at most).
      ::ReleaseSemaphore(Requests, 1, nullptr);
      ::WaitForSingleObject(GWake.load(), INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

TStopSignals::TStopSignals() {
  win32::TUniqueHandle Requests(::CreateSemaphoreW(nullptr, 0, 1 << 20, nullptr));
  if (!Requests) win32::ThrowLastError("CreateSemaphore");
  win32::TUniqueHandle Wake(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!Wake) win32::ThrowLastError("CreateEvent");
  GWake = Wake.Get();
  GRequests = Requests.Get();
  if (!::SetConsoleCtrlHandler(&OnConsoleControl, TRUE)) {
    GRequests = nullptr;
    GWake = nullptr;
    win32::ThrowLastError("SetConsoleCtrlHandler");
  }
  FRequests = reinterpret_cast<std::intptr_t>(Requests.Release());
  FWake = reinterpret_cast<std::intptr_t>(Wake.Release());
}

TStopSignals::~TStopSignals() {
  ::SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  ::SetEvent(AsHandle(FWake));  // a close event still waiting may end the process now
  GRequests = nullptr;
  GWake = nullptr;
  // Left open: a console event thread may still hold them for a moment, and the process ends soon.
}

void TStopSignals::Serve(const std::function<void()>& AOnStop) {
  const HANDLE Handles[2] = {AsHandle(FRequests), AsHandle(FWake)};
  for (;;) {
    const DWORD Which = ::WaitForMultipleObjects(2, Handles, FALSE, INFINITE);
    if (Which == WAIT_OBJECT_0) {
      AOnStop();
      continue;
    }
    if (Which == WAIT_OBJECT_0 + 1) return;
    win32::ThrowLastError("WaitForMultipleObjects");
  }
}

void TStopSignals::Finish() noexcept { ::SetEvent(AsHandle(FWake)); }

}  // namespace korvel
