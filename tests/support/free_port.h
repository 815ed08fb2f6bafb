#pragma once
// Loopback ports for throwaway servers and for "nothing listens here" cases.

namespace korvel::test {

// A port of 127.0.0.1 with nothing listening on it right now (never 3306 or 3307).
int FreeClosedPort();

}  // namespace korvel::test
