#pragma once
// A test server that stops answering: while this lives its process stands still, keeping its
// connections and its port, and answers nothing.

#include "support/test_server.h"

namespace korvel::test {

class TFrozenServer {
 public:
  // Returns once every thread of the server has stopped; throws when the server does not run.
  explicit TFrozenServer(TTestServer& AServer);
  ~TFrozenServer();
  TFrozenServer(const TFrozenServer&) = delete;
  TFrozenServer& operator=(const TFrozenServer&) = delete;

 private:
  int FPid;
};

// What the two systems do differently: sending the server's process (a Linux process either way)
// SIGSTOP or SIGCONT, and where its /proc folder is seen from.
void SignalServerProcess(int APid, bool AFreeze);
std::string ServerProcFolder(int APid);

}  // namespace korvel::test
