#include "support/frozen_server.h"

#include <signal.h>

namespace korvel::test {

void SignalServerProcess(int APid, bool AFreeze) { ::kill(APid, AFreeze ? SIGSTOP : SIGCONT); }

std::string ServerProcFolder(int APid) { return "/proc/" + std::to_string(APid); }

}  // namespace korvel::test
