#include "support/test_servers.h"

#include <mutex>
#include <random>
#include <stdexcept>

namespace korvel::test {

namespace {

std::string MakePassword() {
  static const char KAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device Source;
  std::uniform_int_distribution<std::size_t> Pick(0, sizeof KAlphabet - 2);
  std::string Password;
  for (int I = 0; I < 20; ++I) Password += KAlphabet[Pick(Source)];
  return Password;
}

TDurability GDurability = TDurability::duRelaxed;

struct TStartedServers {
  std::vector<std::unique_ptr<TTestServer>> Servers;
  std::string Error;  // a failed start is reported to every caller, not retried

  TStartedServers() = default;
  TStartedServers(TStartedServers&&) = default;
  // Both shut down at once, then each waits for its own.
  ~TStartedServers() {
    for (auto& Server : Servers) Server->BeginStop();
  }
};

TStartedServers StartServers() {
  TStartedServers Started;
  try {
    Started.Servers = TTestServer::StartAll({"Local", "Merkez"}, TestPassword(), GDurability);
  } catch (const std::exception& AError) {
    Started.Error = AError.what();
  }
  return Started;
}

std::vector<std::unique_ptr<TTestServer>>& Servers() {
  // Destroyed at exit, which stops both servers and removes their folders.
  static TStartedServers Started = StartServers();
  if (!Started.Error.empty()) throw std::runtime_error(Started.Error);
  return Started.Servers;
}

}  // namespace

void SetTestServerDurability(TDurability ADurability) { GDurability = ADurability; }

const std::string& TestPassword() {
  static const std::string Password = MakePassword();
  return Password;
}

TTestServer& LocalServer() { return *Servers()[0]; }
TTestServer& MerkezServer() { return *Servers()[1]; }

}  // namespace korvel::test
