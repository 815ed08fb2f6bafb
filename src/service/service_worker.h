#pragma once
// The service's worker thread: loads the settings, runs one sync engine until the service's
// stop event is set, and logs the start and stop banners.

#include "platform/manual_reset_event.h"
#include "sync/sync_engine.h"

#include <atomic>
#include <thread>

namespace korvel {

class TServiceWorker {
 public:
  // Starts the thread at once. Throws std::system_error when no thread can be made.
  explicit TServiceWorker(const TManualResetEvent& AStopEvent,
                          TSyncEngineServices AServices = ProcessServices());
  // Sets the termination flag and waits for the thread.
  ~TServiceWorker();
  TServiceWorker(const TServiceWorker&) = delete;
  TServiceWorker& operator=(const TServiceWorker&) = delete;

  // Sets the termination flag; the worker sees it within a second.
  void Terminate() noexcept { FTerminated = true; }
  bool Terminated() const noexcept { return FTerminated; }
  // Waits until the thread has ended.
  void WaitFor();
  // Waits at most ATimeout; true when the thread's work has ended.
  bool WaitFor(std::chrono::milliseconds ATimeout) const { return FFinished.WaitFor(ATimeout); }
  // Whether the engine's backup engine is taking a dump (which holds up the engine's end).
  bool BackupRunning() const noexcept;

 private:
  void Execute() noexcept;

  const TManualResetEvent& FStopEvent;
  TSyncEngineServices FServices;
  std::atomic<bool> FTerminated{false};
  TManualResetEvent FFinished;
  std::thread FThread;
};

}  // namespace korvel
