#include "gui/background_runner.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

namespace korvel {

TBackgroundRunner::TBackgroundRunner(QObject& AWindow) : FWindow(AWindow) {}

TBackgroundRunner::~TBackgroundRunner() {
  WaitForAll();
  for (TRun& Run : FRuns)
    if (Run.Thread.joinable()) Run.Thread.join();
}

void TBackgroundRunner::Run(std::function<void()> AWork, std::function<void()> AFinished) {
  JoinEnded();
  auto Ended = std::make_shared<bool>(false);
  ++FRunning;
  QObject* Window = &FWindow;
  std::thread Thread([this, Window, Ended, Work = std::move(AWork), Finished = std::move(AFinished)] {
    try {
      Work();
    } catch (...) {
      // An operation reports its own failures; what escapes it ends only its thread.
    }
    QMetaObject::invokeMethod(
        Window,
        [this, Ended, Finished] {
          if (Finished) Finished();
          *Ended = true;
          // A WaitForAll sees the last end at once: on Windows a wait for more events that has
          // served this hand-over would otherwise go on waiting for the next event.
          if (--FRunning == 0) QAbstractEventDispatcher::instance()->wakeUp();
        },
        Qt::QueuedConnection);
  });
  FRuns.push_back({std::move(Thread), std::move(Ended)});
}

void TBackgroundRunner::WaitForAll() {
  // The runs hand their ends over as queued calls; clicks wait until the window is ready again.
  while (FRunning > 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  JoinEnded();
}

void TBackgroundRunner::JoinEnded() {
  for (auto It = FRuns.begin(); It != FRuns.end();) {
    if (*It->Ended) {
      It->Thread.join();  // its last step was the hand-over, so it is about to end
      It = FRuns.erase(It);
    } else {
      ++It;
    }
  }
}

}  // namespace korvel
