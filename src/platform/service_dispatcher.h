#pragma once
// The service manager's side of a service's life: it runs the service's main function and passes
// its controls to the service's control handler.

#include "platform/service_host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvel {

// What the dispatcher drives.
class TServiceProgram {
 public:
  virtual ~TServiceProgram() = default;
  // The whole life of the service; returns once it has stopped.
  virtual void ServiceMain() = 0;
  // A control code (stop, shutdown, interrogate), on another thread than ServiceMain's.
  virtual void ServiceCtrlHandler(std::uint32_t AControl) = 0;
};

// Makes the program, given the host its status reports go to.
using TServiceProgramFactory = std::function<std::unique_ptr<TServiceProgram>(TServiceHost&)>;

// Runs the service AServiceName on the calling (main) thread until its main function has returned,
// and returns the process's exit code. AMakeProgram is called once, before any control can come.
// The service manager's stop and shutdown controls reach the program's control handler; started by
// hand, the program runs the same and the system's stop requests (SIGTERM and SIGINT; Ctrl-C or the
// console closing) become its stop control. Call it before any other thread starts. Throws
// std::system_error when the stop requests cannot be taken over.
int RunSystemServiceDispatcher(const std::string& AServiceName, const TServiceProgramFactory& AMakeProgram);

// The run by hand that both systems share: the main function on a thread of its own while this
// thread turns the system's stop requests into stop controls. Returns 0 once the main function has
// returned.
int RunServiceInForeground(TServiceProgram& AProgram);

}  // namespace korvel
