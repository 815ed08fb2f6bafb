#include "platform/main_thread_dispatcher.h"

#include <mutex>

namespace korvel {

namespace {
std::mutex GDispatcherLock;
std::shared_ptr<TMainThreadDispatcher> GDispatcher;
}  // namespace

void SetMainThreadDispatcher(std::shared_ptr<TMainThreadDispatcher> ADispatcher) {
  std::lock_guard Guard(GDispatcherLock);
  GDispatcher = std::move(ADispatcher);
}

std::shared_ptr<TMainThreadDispatcher> MainThreadDispatcher() {
  std::lock_guard Guard(GDispatcherLock);
  return GDispatcher;
}

}  // namespace korvel
