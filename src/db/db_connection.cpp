#include "db/db_connection.h"

#include "db/db_error.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace korvel {

namespace {

constexpr const char* KCancelledText = "İşlem durdurma isteğiyle kesildi";

// The TCP ports there are. The client library keeps 16 bits of the number it is given, so any
// other number would reach another port (65536 + 3306 is 3306).
constexpr std::int32_t KLowestPort = 1;
constexpr std::int32_t KHighestPort = 65535;

// Closing sends a farewell at most; it never waits long for a server that stopped reading.
constexpr int KCloseWaitLimitMs = 1000;

// The library's global set-up is not safe to race; do it once before the first handle.
void InitLibrary() {
  static std::once_flag Once;
  std::call_once(Once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Errors after which the link cannot carry another statement.
bool IsConnectionLost(unsigned ACode) {
  return ACode == CR_SERVER_GONE_ERROR || ACode == CR_SERVER_LOST || ACode == CR_CONNECTION_ERROR ||
         ACode == CR_CONN_HOST_ERROR || ACode == ER_CONNECTION_KILLED || ACode == ER_SERVER_SHUTDOWN;
}

unsigned Seconds(std::chrono::seconds ATime) { return unsigned(ATime.count() > 0 ? ATime.count() : 1); }

int Milliseconds(std::chrono::seconds ATime) { return int(Seconds(ATime) * 1000); }

}  // namespace

void TDbConnection::THandleClose::operator()(st_mysql* AHandle) const noexcept { mysql_close(AHandle); }

TDbConnection::TDbConnection(TDbConfig AConfig, TDbConnectOptions AOptions)
    : FConfig(std::move(AConfig)), FOptions(std::move(AOptions)) {}

TDbConnection::~TDbConnection() { Disconnect(); }

TDbError TDbConnection::MakeError(unsigned ACode, const std::string& AText) const {
  const std::string Prefix = FOptions.Label.empty() ? std::string() : FOptions.Label + " DB: ";
  // The library's text for a cut wait would speak of a lost server.
  if (WaitWasCancelled()) return TDbError(ACode, Prefix + KCancelledText);
  return TDbError(ACode, Prefix + AText);
}

void TDbConnection::Connect() {
  if (FHandle) return;
  if (FConfig.Port < KLowestPort || FConfig.Port > KHighestPort)
    throw MakeError(CR_CONN_HOST_ERROR, "Geçersiz port: " + std::to_string(FConfig.Port) + " (" +
                                            std::to_string(KLowestPort) + " ile " + std::to_string(KHighestPort) +
                                            " arasında olmalı)");
  InitLibrary();
  std::unique_ptr<st_mysql, THandleClose> Handle(mysql_init(nullptr));
  if (!Handle) throw MakeError(CR_OUT_OF_MEMORY, "MySQL client: out of memory");
  mysql_options(Handle.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // Host and port always mean TCP, also for "localhost" (which the library would take as a socket).
  const unsigned Protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(Handle.get(), MYSQL_OPT_PROTOCOL, &Protocol);
  const unsigned ConnectTimeout = Seconds(FOptions.Timeouts.Connect);
  const unsigned ReadTimeout = Seconds(FOptions.Timeouts.Read);
  const unsigned WriteTimeout = Seconds(FOptions.Timeouts.Write);
  mysql_options(Handle.get(), MYSQL_OPT_CONNECT_TIMEOUT, &ConnectTimeout);
  mysql_options(Handle.get(), MYSQL_OPT_READ_TIMEOUT, &ReadTimeout);
  mysql_options(Handle.get(), MYSQL_OPT_WRITE_TIMEOUT, &WriteTimeout);
  const std::string ZoneCommand = "SET time_zone = '" + FOptions.SessionTimeZone + "'";
  if (!FOptions.SessionTimeZone.empty()) mysql_options(Handle.get(), MYSQL_INIT_COMMAND, ZoneCommand.c_str());
  InstallWaitHook(Handle.get());
  // No new connection once the work is to stop.
  if (FOptions.Cancel && FOptions.Cancel->Raised()) throw MakeError(CR_SERVER_LOST, KCancelledText);
  const TDbWaitScope Scope(WaitRule());
  if (!mysql_real_connect(Handle.get(), FConfig.Host.c_str(), FConfig.User.c_str(), FConfig.Password.c_str(),
                          FConfig.Database.c_str(), unsigned(FConfig.Port), nullptr, 0))
    throw MakeError(mysql_errno(Handle.get()), mysql_error(Handle.get()));
  FHandle = std::move(Handle);
}

void TDbConnection::Disconnect() noexcept {
  const TDbWaitScope Scope(WaitRule(KCloseWaitLimitMs));
  if (FStreaming) {
    // Freeing it would read all its remaining rows: shut the socket first, so the first read ends it.
    if (FHandle) mariadb_cancel(FHandle.get());
    FStreaming->Close();
  }
  FHandle.reset();
  FMaxAllowedPacket = 0;
  FSqlMode.reset();
}

bool TDbConnection::Ping() noexcept {
  if (!FHandle) return false;
  int Failed = 0;
  {
    const TDbWaitScope Scope(WaitRule(Milliseconds(FOptions.Timeouts.Connect)));
    Failed = mysql_ping(FHandle.get());
  }
  if (Failed == 0) return true;
  Disconnect();  // whatever the reason, this link is of no further use
  return false;
}

st_mysql* TDbConnection::RequireHandle() const {
  if (!FHandle) throw MakeError(CR_SERVER_GONE_ERROR, "Veritabanı bağlantısı açık değil");
  return FHandle.get();
}

void TDbConnection::Fail() {
  const unsigned Code = mysql_errno(FHandle.get());
  const TDbError Error = MakeError(Code, mysql_error(FHandle.get()));
  // The library closes its socket when the link breaks; the handle is then of no further use.
  if (IsConnectionLost(Code) || mysql_get_socket(FHandle.get()) == static_cast<my_socket>(MARIADB_INVALID_SOCKET))
    Disconnect();  // the next Connect opens it afresh; a result being read goes with it
  throw Error;
}

void TDbConnection::Execute(std::string_view ASql) {
  Send(ASql);
  ReadResult();
}

void TDbConnection::Send(std::string_view ASql) {
  st_mysql* Handle = RequireHandle();
  const TDbWaitScope Scope(WaitRule());
  if (mysql_send_query(Handle, ASql.data(), static_cast<unsigned long>(ASql.size())) != 0) Fail();
}

void TDbConnection::ReadResult() {
  st_mysql* Handle = RequireHandle();
  const TDbWaitScope Scope(WaitRule());
  FLastInfo = {};
  if (mysql_read_query_result(Handle) != 0) Fail();
  FLastInfo.Warnings = mysql_warning_count(Handle);
  if (const char* Info = mysql_info(Handle)) {
    // "Records: 12  Duplicates: 3  Warnings: 0"
    if (std::strncmp(Info, "Records: ", 9) == 0) FLastInfo.Records = std::strtoll(Info + 9, nullptr, 10);
  }
  // A statement that unexpectedly returned rows: read them off so the connection stays usable.
  if (MYSQL_RES* Rows = mysql_store_result(Handle)) mysql_free_result(Rows);
}

TDbResult TDbConnection::Open(std::string_view ASql, TResultMode AMode) {
  st_mysql* Handle = RequireHandle();
  const TDbWaitScope Scope(WaitRule());
  if (mysql_real_query(Handle, ASql.data(), static_cast<unsigned long>(ASql.size())) != 0) Fail();
  MYSQL_RES* Result = AMode == TResultMode::rmStreamed ? mysql_use_result(Handle) : mysql_store_result(Handle);
  if (!Result) {
    if (mysql_errno(Handle) != 0) Fail();
    throw MakeError(0, "Sorgu sonuç kümesi döndürmedi");
  }
  return TDbResult(*this, Result, AMode == TResultMode::rmStreamed);
}

void TDbConnection::Abandon(TDbResult& AResult) noexcept {
  if (FStreaming == &AResult && !AResult.Eof())
    Disconnect();  // cuts the result off
  else
    AResult.Close();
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
  const unsigned long Written =
      mysql_real_escape_string(Handle, ATarget.data() + Start, AText.data(), static_cast<unsigned long>(AText.size()));
  if (Written == static_cast<unsigned long>(-1)) {
    ATarget.resize(Start);
    throw MakeError(0, "Metin bağlantının karakter kümesine uygun değil");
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

namespace korvel {

const std::string& TDbConnection::SqlMode() {
  if (!FSqlMode) {
    TDbResult Result = Open("SELECT @@SESSION.sql_mode", TResultMode::rmBuffered);
    FSqlMode = Result.Eof() ? std::string() : Result.AsString(0);
  }
  return *FSqlMode;
}

}  // namespace korvel
