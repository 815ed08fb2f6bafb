#pragma once
// One client connection to a MySQL/MariaDB server, built from a TDbConfig. Text travels as
// utf8mb4; nothing is ever asked interactively; every network wait is bounded and can be cut short.

#include "config/app_config.h"
#include "db/db_error.h"
#include "db/db_result.h"
#include "db/db_wait.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct st_mysql;

namespace korvel {

// How long a connection waits for its server, so that one that stops answering (hung, behind a
// half-open link or a firewall that drops packets) fails the operation instead of blocking it.
struct TDbTimeouts {
  // Connecting with the login handshake; also the most a liveness check (Ping) waits.
  std::chrono::seconds Connect{15};
  // One reply or one write: far above the longest single statement of a copy (a lock wait of the
  // server ends after 50 s), yet finite.
  std::chrono::seconds Read{300};
  std::chrono::seconds Write{300};
};

struct TDbConnectOptions {
  TDbTimeouts Timeouts;
  // Once raised (from any thread), every network wait of the connection ends within the signal's
  // grace: the operation fails, the connection counts as lost and no new one is opened.
  std::shared_ptr<const TCancelSignal> Cancel;
  // Names the database ("Local", "Merkez") at the start of every error text: "Merkez DB: ...".
  std::string Label;
  // The session's time zone (e.g. "+00:00"), set on every connect, reconnects included; empty:
  // the server's default.
  std::string SessionTimeZone;
};

// What the server said of the last statement run with Execute or ReadResult.
struct TStatementInfo {
  // Rows an INSERT/REPLACE ... SELECT wrote; -1 when the server gave no count.
  std::int64_t Records = -1;
  unsigned Warnings = 0;
};

enum class TResultMode : std::uint8_t {
  rmStreamed,  // rows are read from the server as the cursor moves; the connection is busy meanwhile
  rmBuffered,  // all rows are read at once; the connection is free again at once
};

class TDbConnection {
 public:
  // Builds the connection without opening it.
  explicit TDbConnection(TDbConfig AConfig, TDbConnectOptions AOptions = {});
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;
  ~TDbConnection();

  const TDbConfig& Config() const { return FConfig; }

  // Opens the connection; throws TDbError with the server's or library's message.
  void Connect();
  // Closes the connection; never throws. A streamed result still being read is cut off and closed.
  void Disconnect() noexcept;
  // False before Connect, after Disconnect and after the link was found gone (also in the middle
  // of reading a result).
  bool Connected() const { return bool(FHandle); }
  // Whether the open connection still answers, asked cheaply before a kept connection is used
  // again (servers close idle ones). When it does not, it is closed, so Connected() turns false.
  // Waits at most the connect time-out; never reconnects by itself.
  bool Ping() noexcept;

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
  const TStatementInfo& LastInfo() const { return FLastInfo; }

  // The text escaped for use between single quotes, by the connection's character set and the
  // server's quoting mode (quotes are doubled when backslashes are not escapes there).
  std::string EscapeString(std::string_view AText) const;
  // Appends the escaped text to ATarget; avoids a copy when building large statements.
  void AppendEscaped(std::string& ATarget, std::string_view AText) const;

  std::string ServerVersion() const;

  // The server's max_allowed_packet: the largest statement it takes. Read once per opened
  // connection, on the first call; not while a sent statement's outcome is unread.
  std::size_t MaxAllowedPacket();
  // The session's sql_mode, which decides how the server reads statement text (whether a
  // backslash escapes, for one). Read once per opened connection, on the first call; not while
  // a sent statement's outcome is unread.
  const std::string& SqlMode();

 private:
  friend class TDbResult;

  st_mysql* RequireHandle() const;
  // Raises the connection's last error, first dropping the connection when the link is gone.
  [[noreturn]] void Fail();
  TDbError MakeError(unsigned ACode, const std::string& AText) const;
  TDbWaitRule WaitRule(int ALimitMs = -1) const { return {FOptions.Cancel.get(), ALimitMs}; }

  struct THandleClose {
    void operator()(st_mysql* AHandle) const noexcept;
  };

  TDbConfig FConfig;
  TDbConnectOptions FOptions;
  std::unique_ptr<st_mysql, THandleClose> FHandle;  // set only while connected
  TDbResult* FStreaming = nullptr;                  // the open streamed result, at most one
  std::size_t FMaxAllowedPacket = 0;                // 0: not read on this connection yet
  std::optional<std::string> FSqlMode;              // empty: not read on this connection yet
  TStatementInfo FLastInfo;
};

}  // namespace korvel
