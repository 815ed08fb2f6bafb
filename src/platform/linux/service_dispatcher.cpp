#include "platform/service_dispatcher.h"

namespace korvel {

// systemd starts the service as a plain process and learns of its states through the host's
// notify messages: the run under systemd and the run by hand are the same.
int RunSystemServiceDispatcher(const std::string&, const TServiceProgramFactory& AMakeProgram) {
  const std::unique_ptr<TServiceHost> Host = CreateSystemServiceHost();
  const std::unique_ptr<TServiceProgram> Program = AMakeProgram(*Host);
  return RunServiceInForeground(*Program);
}

}  // namespace korvel
