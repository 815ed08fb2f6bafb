#pragma once
// An event that stays signalled once set, with a timed wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvel {

class TManualResetEvent {
 public:
  void Set() {
    {
      std::lock_guard Guard(FLock);
      FSignalled = true;
    }
    FChanged.notify_all();
  }

  // True when the event is (or becomes) signalled within ATimeout.
  bool WaitFor(std::chrono::milliseconds ATimeout) const {
    std::unique_lock Guard(FLock);
    return FChanged.wait_for(Guard, ATimeout, [this] { return FSignalled; });
  }

  void Wait() const {
    std::unique_lock Guard(FLock);
    FChanged.wait(Guard, [this] { return FSignalled; });
  }

 private:
  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  bool FSignalled = false;
};

}  // namespace korvel
