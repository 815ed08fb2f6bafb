#pragma once
// The two servers every database test meets: the branch ("Local") and the centre ("Merkez").
// Both start together on the first call of either, once per test program, and stop at exit.
// Call them first from the main thread: the servers die with the thread that started them.

#include "support/test_server.h"

namespace korvel::test {

TTestServer& LocalServer();
TTestServer& MerkezServer();

// How the two servers are started; only before the first call of LocalServer or MerkezServer.
void SetTestServerDurability(TDurability ADurability);

// The root password of both servers: random letters and digits, new for every run.
const std::string& TestPassword();

}  // namespace korvel::test
