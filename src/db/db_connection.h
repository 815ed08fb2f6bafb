#pragma once
// One client connection to a MySQL/MariaDB server, built from a TDbConfig. Text travels as
// utf8mb4; time-outs are the client library's defaults; nothing is ever asked interactively.

#include "config/app_config.h"
#include "db/db_result.h"

#include <memory>
#include <string>
#include <string_view>

struct st_mysql;

namespace korvel {

enum class TResultMode : std::uint8_t {
  rmStreamed,  // rows are read from the server as the cursor moves; the connection is busy meanwhile
  rmBuffered,  // all rows are read at once; the connection is free again at once
};

class TDbConnection {
 public:
  // Builds the connection without opening it.
  explicit TDbConnection(TDbConfig AConfig);
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;
  ~TDbConnection();

  const TDbConfig& Config() const { return FConfig; }

  // Opens the connection; throws TDbError with the server's or library's message.
  void Connect();
  // Closes the connection; never throws.
  void Disconnect() noexcept;
  // False before Connect, after Disconnect and after the server was found gone.
  bool Connected() const { return bool(FHandle); }

  // Runs a statement that has no result set.
  void Execute(std::string_view ASql);
  // Runs a statement with a result set.
  TDbResult Open(std::string_view ASql, TResultMode AMode = TResultMode::rmStreamed);
  // Ends AResult, a result of this connection. Freeing a streamed result before its last row
  // would read all the remaining rows from the server; here the connection is cut instead and
  // closed, so the next Connect opens it afresh. A finished or buffered result is simply freed.
  void Abandon(TDbResult& AResult) noexcept;

  // Split form of Execute: sends the statement and returns at once, so the caller can do other
  // work while the server runs it; ReadResult waits for its outcome (throws on failure).
  void Send(std::string_view ASql);
  void ReadResult();

  // The text escaped for use between single quotes, by the connection's character set and the
  // server's quoting mode (quotes are doubled when backslashes are not escapes there).
  std::string EscapeString(std::string_view AText) const;
  // Appends the escaped text to ATarget; avoids a copy when building large statements.
  void AppendEscaped(std::string& ATarget, std::string_view AText) const;

  std::string ServerVersion() const;

  // The server's max_allowed_packet: the largest statement it takes. Read once per opened
  // connection, on the first call; not while a sent statement's outcome is unread.
  std::size_t MaxAllowedPacket();

 private:
  st_mysql* RequireHandle() const;
  // Raises the connection's last error, first dropping the connection when the server is gone.
  [[noreturn]] void Fail();

  struct THandleClose {
    void operator()(st_mysql* AHandle) const noexcept;
  };

  TDbConfig FConfig;
  std::unique_ptr<st_mysql, THandleClose> FHandle;  // set only while connected
  std::size_t FMaxAllowedPacket = 0;                 // 0: not read on this connection yet
};

}  // namespace korvel
