#include "platform/disk_flush.h"

#include <mutex>

namespace korvel {

namespace {
std::mutex GObserverLock;
TFlushObserver& ObserverSlot() {
  static TFlushObserver Slot;
  return Slot;
}
}  // namespace

void SetFlushObserver(TFlushObserver AObserver) {
  std::lock_guard Guard(GObserverLock);
  ObserverSlot() = std::move(AObserver);
}

void NotifyFlushed(const std::string& APath) {
  TFlushObserver Observer;
  {
    std::lock_guard Guard(GObserverLock);
    Observer = ObserverSlot();
  }
  if (Observer) Observer(APath);
}

}  // namespace korvel
