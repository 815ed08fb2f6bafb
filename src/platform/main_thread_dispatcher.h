#pragma once
// Hands work to the program's main (window) thread. A windowed program installs one; without one,
// callers run the work on their own thread.

#include <functional>
#include <memory>

namespace korvel {

class TMainThreadDispatcher {
 public:
  virtual ~TMainThreadDispatcher() = default;
  // Runs AWork on the main thread and returns when it has run (at once when called on the main
  // thread). An exception from AWork reaches the caller.
  virtual void RunAndWait(std::function<void()> AWork) = 0;
  // Queues AWork for the main thread and returns at once.
  virtual void Post(std::function<void()> AWork) = 0;
};

// Installs the process's dispatcher; an empty pointer removes it.
void SetMainThreadDispatcher(std::shared_ptr<TMainThreadDispatcher> ADispatcher);
// The installed dispatcher, or an empty pointer.
std::shared_ptr<TMainThreadDispatcher> MainThreadDispatcher();

}  // namespace korvel
