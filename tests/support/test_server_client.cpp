#include "support/test_server.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef KORVEL_TEST_SCHEMA
#error "KORVEL_TEST_SCHEMA must name tests/support/schema.sql"
#endif

// The server's side that both systems share: a client connection to a server that runs.

namespace korvel::test {

namespace {

const char* const KDatabase = "korveldb";

}  // namespace

std::string SchemaPath() { return KORVEL_TEST_SCHEMA; }

std::string ReadTestFile(const std::string& APath) {
  std::ifstream In(APath, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + APath);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

TDbConfig TTestServer::DbConfig() const {
  TDbConfig Config;
  Config.Host = "127.0.0.1";
  Config.Port = FPort;
  Config.Database = KDatabase;
  Config.User = "root";
  Config.Password = FPassword;
  return Config;
}

TTestConnection& TTestServer::Client() {
  if (!Running()) throw std::runtime_error(FName + " is stopped");
  if (!FClient || !FClient->Alive()) {
    FClient.reset();
    FClient.emplace(DbConfig());
  }
  return *FClient;
}

void TTestServer::Exec(const std::string& ASql) {
  std::lock_guard Guard(FClientLock);
  Client().Exec(ASql);
}

TRows TTestServer::Query(const std::string& ASql) {
  std::lock_guard Guard(FClientLock);
  return Client().Query(ASql);
}

std::string TTestServer::Scalar(const std::string& ASql) {
  TRows Rows = Query(ASql);
  if (Rows.empty() || Rows.front().empty()) return "";
  return Rows.front().front().value_or("");
}

std::string TTestServer::Checksum(const std::string& ATable) {
  TRows Rows = Query("CHECKSUM TABLE " + QuoteName(ATable));
  if (Rows.empty() || Rows.front().size() < 2) return "";
  return Rows.front()[1].value_or("");
}

void TTestServer::ResetSchema() {
  Exec("DROP TABLE IF EXISTS satislar, urunler;\n" + ReadTestFile(SchemaPath()));
}

std::int64_t TTestServer::StatusCounter(const std::string& AName) {
  std::string Name;
  {
    std::lock_guard Guard(FClientLock);
    Name = Client().Escape(AName);
  }
  TRows Rows = Query(
      "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = '" +
      Name + "'");
  if (Rows.empty() || !Rows.front().at(0))
    throw std::runtime_error(FName + ": no status counter " + AName);
  return std::stoll(*Rows.front()[0]);
}

}  // namespace korvel::test
