#include "platform/service_dispatcher.h"

#include "platform/service_status.h"
#include "platform/stop_signals.h"

#include <exception>
#include <thread>

namespace korvel {

int RunServiceInForeground(TServiceProgram& AProgram) {
  // Before any other thread exists, so that no thread ever takes a stop request itself.
  TStopSignals Signals;
  std::thread ServiceThread([&] {
    AProgram.ServiceMain();
    Signals.Finish();
  });
  try {
    Signals.Serve([&] { AProgram.ServiceCtrlHandler(KServiceControlStop); });
  } catch (const std::exception&) {
    // Without the request path the service can no longer be asked to stop: stop it now.
    AProgram.ServiceCtrlHandler(KServiceControlStop);
  }
  ServiceThread.join();
  return 0;
}

}  // namespace korvel
