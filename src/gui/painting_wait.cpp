#include "gui/painting_wait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <thread>

namespace korvel {

void PaintingPause(std::chrono::milliseconds ADuration) {
  QEventLoop Loop;
  QTimer::singleShot(ADuration, &Loop, &QEventLoop::quit);
  Loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool PaintingWaitFor(const std::function<bool()>& ADone, std::chrono::milliseconds ALimit) {
  if (ADone()) return true;
  QEventLoop Loop;
  QTimer::singleShot(ALimit, &Loop, &QEventLoop::quit);
  QTimer Look;  // what ADone watches is handed over by queued calls: look after each little while
  QObject::connect(&Look, &QTimer::timeout, &Loop, [&] {
    if (ADone()) Loop.quit();
  });
  Look.start(std::chrono::milliseconds(5));
  Loop.exec(QEventLoop::ExcludeUserInputEvents);
  return ADone();
}

void RunWhilePainting(const std::function<void()>& AWork) {
  QEventLoop Loop;
  std::exception_ptr Error;
  std::thread Worker([&] {
    try {
      AWork();
    } catch (...) {
      Error = std::current_exception();
    }
    QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  Loop.exec(QEventLoop::ExcludeUserInputEvents);
  Worker.join();
  if (Error) std::rethrow_exception(Error);
}

}  // namespace korvel
