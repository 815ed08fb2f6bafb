#include "support/test_connection.h"

#include <mutex>

#include <errmsg.h>
#include <mysql.h>

namespace korvel::test {

namespace {

struct TResultCloser {
  void operator()(MYSQL_RES* AResult) const { mysql_free_result(AResult); }
};
using TResult = std::unique_ptr<MYSQL_RES, TResultCloser>;

// The client library keeps global state that must be set up once, before any thread uses it.
void InitClientLibrary() {
  static std::once_flag Once;
  std::call_once(Once, [] { mysql_library_init(0, nullptr, nullptr); });
}

}  // namespace

void TTestConnection::TCloser::operator()(st_mysql* AHandle) const { mysql_close(AHandle); }

TTestConnection::TTestConnection(const TDbConfig& AConfig) {
  Open(AConfig.Host.c_str(), unsigned(AConfig.Port), nullptr, AConfig.User, AConfig.Password,
       AConfig.Database.empty() ? nullptr : AConfig.Database.c_str());
}

TTestConnection::TTestConnection(const std::string& ASocket, const std::string& AUser,
                                 const std::string& APassword) {
  Open("localhost", 0, ASocket.c_str(), AUser, APassword, nullptr);
}

TTestConnection::~TTestConnection() = default;
TTestConnection::TTestConnection(TTestConnection&&) noexcept = default;
TTestConnection& TTestConnection::operator=(TTestConnection&&) noexcept = default;

void TTestConnection::Open(const char* AHost, unsigned APort, const char* ASocket,
                           const std::string& AUser, const std::string& APassword,
                           const char* ADatabase) {
  InitClientLibrary();
  FHandle.reset(mysql_init(nullptr));
  if (!FHandle) throw TTestDbError(CR_OUT_OF_MEMORY, "mysql_init failed");
  unsigned Timeout = 10;
  mysql_optionsv(FHandle.get(), MYSQL_OPT_CONNECT_TIMEOUT, &Timeout);
  mysql_optionsv(FHandle.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  unsigned Protocol = ASocket ? MYSQL_PROTOCOL_SOCKET : MYSQL_PROTOCOL_TCP;
  mysql_optionsv(FHandle.get(), MYSQL_OPT_PROTOCOL, &Protocol);
  if (!mysql_real_connect(FHandle.get(), AHost, AUser.c_str(), APassword.c_str(), ADatabase,
                          APort, ASocket, CLIENT_MULTI_STATEMENTS))
    ThrowError();
}

void TTestConnection::ThrowError() {
  throw TTestDbError(mysql_errno(FHandle.get()), mysql_error(FHandle.get()));
}

void TTestConnection::DrainResults() {
  for (;;) {
    int Next = mysql_next_result(FHandle.get());
    if (Next > 0) ThrowError();
    if (Next < 0) return;
    TResult Result(mysql_store_result(FHandle.get()));
    if (!Result && mysql_field_count(FHandle.get()) != 0) ThrowError();
  }
}

void TTestConnection::Exec(const std::string& ASql) {
  if (mysql_real_query(FHandle.get(), ASql.data(), ASql.size()) != 0) ThrowError();
  TResult Result(mysql_store_result(FHandle.get()));
  if (!Result && mysql_field_count(FHandle.get()) != 0) ThrowError();
  Result.reset();
  DrainResults();
}

TRows TTestConnection::Query(const std::string& ASql) {
  if (mysql_real_query(FHandle.get(), ASql.data(), ASql.size()) != 0) ThrowError();
  TResult Result(mysql_store_result(FHandle.get()));
  if (!Result && mysql_field_count(FHandle.get()) != 0) ThrowError();
  TRows Rows;
  if (Result) {
    const unsigned Columns = mysql_num_fields(Result.get());
    while (MYSQL_ROW Row = mysql_fetch_row(Result.get())) {
      const unsigned long* Lengths = mysql_fetch_lengths(Result.get());
      auto& Out = Rows.emplace_back();
      Out.reserve(Columns);
      for (unsigned I = 0; I < Columns; ++I) {
        if (Row[I])
          Out.emplace_back(std::string(Row[I], Lengths[I]));
        else
          Out.emplace_back(std::nullopt);
      }
    }
  }
  Result.reset();
  DrainResults();
  return Rows;
}

void TTestConnection::Abandon() { (void)FHandle.release(); }

bool TTestConnection::Alive() { return FHandle && mysql_ping(FHandle.get()) == 0; }

std::string TTestConnection::Escape(std::string_view AText) {
  std::string Out(AText.size() * 2 + 1, '\0');
  unsigned long Length =
      mysql_real_escape_string(FHandle.get(), Out.data(), AText.data(), AText.size());
  Out.resize(Length);
  return Out;
}

std::string QuoteName(std::string_view AName) {
  std::string Out = "`";
  for (char C : AName) {
    if (C == '`') Out += '`';
    Out += C;
  }
  return Out + "`";
}

}  // namespace korvel::test
