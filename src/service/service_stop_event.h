#pragma once
// The service's stop event: manual reset, created not set; once set it stays set and every
// waiter sees it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvel {

class TServiceStopEvent {
 public:
  void Set() {
    {
      std::lock_guard Guard(FLock);
      FSet = true;
    }
    FChanged.notify_all();
  }

  bool IsSet() const {
    std::lock_guard Guard(FLock);
    return FSet;
  }

  // True when the event is set, at once or within ATimeout.
  bool WaitFor(std::chrono::milliseconds ATimeout) const {
    std::unique_lock Guard(FLock);
    return FChanged.wait_for(Guard, ATimeout, [this] { return FSet; });
  }

  void Wait() const {
    std::unique_lock Guard(FLock);
    FChanged.wait(Guard, [this] { return FSet; });
  }

 private:
  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  bool FSet = false;
};

}  // namespace korvel
