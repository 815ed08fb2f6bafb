#include "db/db_connection.h"

#include "db/db_error.h"

#include <errmsg.h>
#include <mysql.h>

#include <mutex>

namespace korvel {

namespace {

// The library's global set-up is not safe to race; do it once before the first handle.
void InitLibrary() {
  static std::once_flag Once;
  std::call_once(Once, [] { mysql_library_init(0, nullptr, nullptr); });
}

bool IsConnectionLost(unsigned ACode) {
  return ACode == CR_SERVER_GONE_ERROR || ACode == CR_SERVER_LOST || ACode == CR_CONNECTION_ERROR ||
         ACode == CR_CONN_HOST_ERROR;
}

}  // namespace

void TDbConnection::THandleClose::operator()(st_mysql* AHandle) const noexcept { mysql_close(AHandle); }

TDbConnection::TDbConnection(TDbConfig AConfig) : FConfig(std::move(AConfig)) {}

TDbConnection::~TDbConnection() { Disconnect(); }

void TDbConnection::Connect() {
  if (FHandle) return;
  InitLibrary();
  std::unique_ptr<st_mysql, THandleClose> Handle(mysql_init(nullptr));
  if (!Handle) throw TDbError(CR_OUT_OF_MEMORY, "MySQL client: out of memory");
  mysql_options(Handle.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // Host and port always mean TCP, also for "localhost" (which the library would take as a socket).
  const unsigned Protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(Handle.get(), MYSQL_OPT_PROTOCOL, &Protocol);
  if (!mysql_real_connect(Handle.get(), FConfig.Host.c_str(), FConfig.User.c_str(),
                          FConfig.Password.c_str(), FConfig.Database.c_str(),
                          unsigned(FConfig.Port), nullptr, 0))
    throw TDbError(mysql_errno(Handle.get()), mysql_error(Handle.get()));
  FHandle = std::move(Handle);
}

void TDbConnection::Disconnect() noexcept {
  FHandle.reset();
  FMaxAllowedPacket = 0;
}

st_mysql* TDbConnection::RequireHandle() const {
  if (!FHandle) throw TDbError(CR_SERVER_GONE_ERROR, "Veritabanı bağlantısı açık değil");
  return FHandle.get();
}

void TDbConnection::Fail() {
  const unsigned Code = mysql_errno(FHandle.get());
  TDbError Error(Code, mysql_error(FHandle.get()));
  if (IsConnectionLost(Code)) Disconnect();  // the next connect opens it afresh
  throw Error;
}

void TDbConnection::Execute(std::string_view ASql) {
  Send(ASql);
  ReadResult();
}

void TDbConnection::Send(std::string_view ASql) {
  st_mysql* Handle = RequireHandle();
  if (mysql_send_query(Handle, ASql.data(), static_cast<unsigned long>(ASql.size())) != 0) Fail();
}

void TDbConnection::ReadResult() {
  st_mysql* Handle = RequireHandle();
  if (mysql_read_query_result(Handle) != 0) Fail();
  // A statement that unexpectedly returned rows: read them off so the connection stays usable.
  if (MYSQL_RES* Rows = mysql_store_result(Handle)) mysql_free_result(Rows);
}

TDbResult TDbConnection::Open(std::string_view ASql, TResultMode AMode) {
  st_mysql* Handle = RequireHandle();
  if (mysql_real_query(Handle, ASql.data(), static_cast<unsigned long>(ASql.size())) != 0) Fail();
  MYSQL_RES* Result =
      AMode == TResultMode::rmStreamed ? mysql_use_result(Handle) : mysql_store_result(Handle);
  if (!Result) {
    if (mysql_errno(Handle) != 0) Fail();
    throw TDbError(0, "Sorgu sonuç kümesi döndürmedi");
  }
  return TDbResult(Handle, Result, AMode == TResultMode::rmStreamed);
}

void TDbConnection::Abandon(TDbResult& AResult) noexcept {
  const bool Cut = FHandle && AResult.FConnection == FHandle.get() && AResult.FStreamed &&
                   AResult.FResult && !AResult.Eof();
  // Once the socket is shut down, freeing the result ends at the first failed read.
  if (Cut) mariadb_cancel(FHandle.get());
  AResult.Close();
  if (Cut) Disconnect();
}

std::string TDbConnection::EscapeString(std::string_view AText) const {
  std::string Result;
  AppendEscaped(Result, AText);
  return Result;
}

void TDbConnection::AppendEscaped(std::string& ATarget, std::string_view AText) const {
  st_mysql* Handle = RequireHandle();
  const std::size_t Start = ATarget.size();
  ATarget.resize(Start + AText.size() * 2 + 1);
  const unsigned long Written = mysql_real_escape_string(Handle, ATarget.data() + Start, AText.data(),
                                                         static_cast<unsigned long>(AText.size()));
  if (Written == static_cast<unsigned long>(-1)) {
    ATarget.resize(Start);
    throw TDbError(0, "Metin bağlantının karakter kümesine uygun değil");
  }
  ATarget.resize(Start + Written);
}

std::string TDbConnection::ServerVersion() const { return mysql_get_server_info(RequireHandle()); }

std::size_t TDbConnection::MaxAllowedPacket() {
  if (FMaxAllowedPacket == 0) {
    TDbResult Result = Open("SELECT @@max_allowed_packet", TResultMode::rmBuffered);
    const std::int64_t Value = Result.Eof() ? 0 : Result.AsInteger(0);
    if (Value <= 0) throw TDbError(0, "Sunucunun max_allowed_packet değeri okunamadı");
    FMaxAllowedPacket = std::size_t(Value);
  }
  return FMaxAllowedPacket;
}

}  // namespace korvel
