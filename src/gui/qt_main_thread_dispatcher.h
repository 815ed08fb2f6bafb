#pragma once
// The window thread as the core's main-thread dispatcher: work handed over from another thread is
// queued to the Qt event loop; work from the window thread itself runs at once.

#include "platform/main_thread_dispatcher.h"

#include <QObject>

#include <memory>

namespace korvel {

class TQtMainThreadDispatcher final : public TMainThreadDispatcher {
 public:
  // Serves the thread that creates it (the window thread).
  TQtMainThreadDispatcher();
  ~TQtMainThreadDispatcher() override;

  // Blocks the calling thread until the window thread has run AWork; never call it from a
  // thread the window thread is waiting for.
  void RunAndWait(std::function<void()> AWork) override;
  void Post(std::function<void()> AWork) override;
  bool OnWindowThread() const;

 private:
  std::unique_ptr<QObject> FContext;  // lives on the window thread; the target of the hand-overs
};

// Installs a dispatcher for the window thread as the process's one while it lives.
class TQtMainThreadDispatcherScope {
 public:
  TQtMainThreadDispatcherScope();
  ~TQtMainThreadDispatcherScope();
  TQtMainThreadDispatcherScope(const TQtMainThreadDispatcherScope&) = delete;
  TQtMainThreadDispatcherScope& operator=(const TQtMainThreadDispatcherScope&) = delete;

  TQtMainThreadDispatcher& Dispatcher() { return *FDispatcher; }

 private:
  std::shared_ptr<TQtMainThreadDispatcher> FDispatcher;
};

}  // namespace korvel
