#include "support/test_server.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include <process.h>

// A Windows test program runs under wine and cannot start a MariaDB server of its own: the Linux
// side of the harness (tests/windows/wine_test) starts them and hands their ports and root
// password over in the environment. Here they are taken over: the root password is changed to the
// test program's own, and the tables are made afresh.

namespace korvel::test {

namespace {

std::string Environment(const std::string& AName) {
  const char* Value = std::getenv(AName.c_str());
  if (Value == nullptr || *Value == '\0')
    throw std::runtime_error(AName + " is not set: run the Windows tests through tests/windows/wine_test");
  return Value;
}

std::string Upper(std::string AText) {
  for (char& C : AText) C = char(std::toupper(static_cast<unsigned char>(C)));
  return AText;
}

}  // namespace

TTestServer::TTestServer(TDeferred, std::string AName, std::string APassword, TDurability ADurability)
    : FName(std::move(AName)),
      FPassword(std::move(APassword)),
      FDurability(ADurability),
      FOwnerPid(::_getpid()),
      FFolder("korvel-server-") {}

TTestServer::TTestServer(std::string AName, std::string, TDurability, std::chrono::seconds) : FOwnerPid(::_getpid()) {
  throw std::runtime_error(AName + ": a Windows test program takes over the servers of the Linux side only");
}

std::vector<std::unique_ptr<TTestServer>> TTestServer::StartAll(const std::vector<std::string>& ANames,
                                                                const std::string& APassword,
                                                                TDurability ADurability) {
  std::vector<std::unique_ptr<TTestServer>> Servers;
  for (const std::string& Name : ANames) {
    auto Server = std::make_unique<TTestServer>(TDeferred{}, Name, APassword, ADurability);
    Server->FPort = std::stoi(Environment("KORVEL_TEST_" + Upper(Name) + "_PORT"));
    Server->Setup();
    Servers.push_back(std::move(Server));
  }
  return Servers;
}

TTestServer::~TTestServer() = default;

void TTestServer::Setup() {
  TDbConfig Handed = DbConfig();
  Handed.Password = Environment("KORVEL_TEST_DB_PASSWORD");
  TTestConnection Admin(Handed);
  const std::string Password = Admin.Escape(FPassword);
  for (const auto& Row : Admin.Query("SELECT Host FROM mysql.user WHERE User = 'root'"))
    Admin.Exec("ALTER USER 'root'@'" + Admin.Escape(Row.at(0).value_or("")) + "' IDENTIFIED BY '" + Password + "'");
  ResetSchema();
}

bool TTestServer::Running() const { return FPort != 0; }

// The Linux process id of the server, for TFrozenServer.
int TTestServer::Pid() const { return std::stoi(Environment("KORVEL_TEST_" + Upper(FName) + "_PID")); }

// The server belongs to the Linux side: stopping it here only lets go of it.
void TTestServer::Stop() {
  std::lock_guard Guard(FClientLock);
  FClient.reset();
}

void TTestServer::BeginStop() { Stop(); }

std::string TTestServer::DataDir() const {
  throw std::runtime_error(FName + ": the data folder lies on the Linux side");
}

}  // namespace korvel::test
