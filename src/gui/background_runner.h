#pragma once
// Runs operations of a window on background threads and tracks them, so the window can tell
// whether one is still running and wait for them before it frees what they use.

#include <QObject>

#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace korvel {

class TBackgroundRunner {
 public:
  // AWindow is an object of the window thread; the finishing work is queued to it.
  explicit TBackgroundRunner(QObject& AWindow);
  // Waits for every run (see WaitForAll).
  ~TBackgroundRunner();
  TBackgroundRunner(const TBackgroundRunner&) = delete;
  TBackgroundRunner& operator=(const TBackgroundRunner&) = delete;

  // Runs AWork on a new thread and returns at once. When AWork has returned or ended in an error
  // (which is dropped), AFinished is queued to the window thread; the thread does not wait for it.
  void Run(std::function<void()> AWork, std::function<void()> AFinished = {});
  // True while a run has not yet had its finishing work done on the window thread.
  bool Busy() const { return FRunning > 0; }
  // On the window thread: keeps the window's events flowing (hand-overs from the runs included)
  // until every run has finished.
  void WaitForAll();

 private:
  void JoinEnded();

  QObject& FWindow;
  int FRunning = 0;  // window thread only
  struct TRun {
    std::thread Thread;
    std::shared_ptr<bool> Ended;  // set on the window thread when its finishing work has run
  };
  std::list<TRun> FRuns;
};

}  // namespace korvel
