#pragma once
// A plain client connection for tests, straight over MariaDB Connector/C.

#include "config/app_config.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;

namespace korvel::test {

// Rows of nullable texts; a text holds the value's bytes as the server sent them.
using TRows = std::vector<std::vector<std::optional<std::string>>>;

// A failure reported by the client library or the server, with its error number
// (e.g. 1045 access denied, 2002/2003 cannot connect, 1146 no such table).
class TTestDbError : public std::runtime_error {
 public:
  TTestDbError(unsigned ACode, const std::string& AMessage)
      : std::runtime_error(AMessage), FCode(ACode) {}
  unsigned Code() const { return FCode; }

 private:
  unsigned FCode;
};

class TTestConnection {
 public:
  // Connects over TCP with utf8mb4; throws TTestDbError.
  explicit TTestConnection(const TDbConfig& AConfig);
  // Connects through a Unix socket (the server's own setup); throws TTestDbError.
  TTestConnection(const std::string& ASocket, const std::string& AUser,
                  const std::string& APassword);
  ~TTestConnection();
  TTestConnection(TTestConnection&&) noexcept;
  TTestConnection& operator=(TTestConnection&&) noexcept;

  // Runs one or more statements (separated by ';'), discarding any results.
  void Exec(const std::string& ASql);
  // The rows of the first result of ASql.
  TRows Query(const std::string& ASql);
  // True while the server still answers.
  bool Alive();
  // AText escaped for use inside a quoted SQL string.
  std::string Escape(std::string_view AText);
  // Drops the handle without telling the server: for a forked copy of the process, whose
  // goodbye would end its parent's session.
  void Abandon();

 private:
  struct TCloser {
    void operator()(st_mysql* AHandle) const;
  };
  std::unique_ptr<st_mysql, TCloser> FHandle;

  void Open(const char* AHost, unsigned APort, const char* ASocket, const std::string& AUser,
            const std::string& APassword, const char* ADatabase);
  [[noreturn]] void ThrowError();
  // Reads and drops the results that follow the current one.
  void DrainResults();
};

// Quotes an identifier with backticks.
std::string QuoteName(std::string_view AName);

}  // namespace korvel::test
