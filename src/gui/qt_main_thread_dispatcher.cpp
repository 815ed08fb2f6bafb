#include "gui/qt_main_thread_dispatcher.h"

#include <QMetaObject>
#include <QThread>

#include <exception>

namespace korvel {

TQtMainThreadDispatcher::TQtMainThreadDispatcher() : FContext(std::make_unique<QObject>()) {}

TQtMainThreadDispatcher::~TQtMainThreadDispatcher() = default;

bool TQtMainThreadDispatcher::OnWindowThread() const { return QThread::currentThread() == FContext->thread(); }

void TQtMainThreadDispatcher::RunAndWait(std::function<void()> AWork) {
  if (OnWindowThread()) return AWork();
  std::exception_ptr Error;
  QMetaObject::invokeMethod(
      FContext.get(),
      [&] {
        try {
          AWork();
        } catch (...) {
          Error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (Error) std::rethrow_exception(Error);
}

void TQtMainThreadDispatcher::Post(std::function<void()> AWork) {
  // Queued also on the window thread itself: the caller may hold a lock the work would take.
  QMetaObject::invokeMethod(FContext.get(), std::move(AWork), Qt::QueuedConnection);
}

TQtMainThreadDispatcherScope::TQtMainThreadDispatcherScope()
    : FDispatcher(std::make_shared<TQtMainThreadDispatcher>()) {
  SetMainThreadDispatcher(FDispatcher);
}

TQtMainThreadDispatcherScope::~TQtMainThreadDispatcherScope() { SetMainThreadDispatcher(nullptr); }

}  // namespace korvel
