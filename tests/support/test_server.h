#pragma once
// A throwaway MariaDB server with the korveldb schema, in its own folder under /tmp, on a free
// loopback port, with a root password. It never touches a system server or its ports.

#include "config/app_config.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

// The file with the CREATE TABLE statements of urunler and satislar.
std::string SchemaPath();
// The whole file; throws std::runtime_error naming it when it cannot be read.
std::string ReadTestFile(const std::string& APath);

// Test servers are thrown away, so by default they flush their log lazily; a benchmark wants the
// server's own defaults, as a branch runs it.
enum class TDurability : std::uint8_t { duRelaxed, duServerDefault };

// A server whose clock a test sets: the time zone its system runs in, the zone its sessions
// default to, and how far its clock is from the real one (changeable while it runs, ShiftClock).
struct TServerClockSetup {
  std::string SystemZone;   // the process's TZ, e.g. "Europe/Istanbul"; empty: this program's
  std::string DefaultZone;  // --default-time-zone, e.g. "+00:00"; empty: SYSTEM
  std::chrono::seconds Shift{0};
};

class TTestServer {
  // Lets StartAll build servers that are not started yet, and nobody else.
  struct TDeferred {
    explicit TDeferred() = default;
  };

 public:
  // Starts one server with an empty schema; throws std::runtime_error with the server's log.
  // AClockShift moves the server's clock (through libfaketime): a server whose clock runs
  // behind or ahead of the others.
  TTestServer(std::string AName, std::string APassword, TDurability ADurability = TDurability::duRelaxed,
              std::chrono::seconds AClockShift = {});
  TTestServer(std::string AName, std::string APassword, TServerClockSetup AClock);
  // Starts one server per name side by side: faster than one after the other.
  static std::vector<std::unique_ptr<TTestServer>> StartAll(const std::vector<std::string>& ANames,
                                                            const std::string& APassword,
                                                            TDurability ADurability = TDurability::duRelaxed);
  TTestServer(TDeferred, std::string AName, std::string APassword, TDurability ADurability);
  // Stops the server and removes its folder.
  ~TTestServer();
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  const std::string& Name() const { return FName; }
  int Port() const { return FPort; }
  // The server process (to freeze it with SIGSTOP: a server that stops answering); -1 when stopped.
  int Pid() const;
  const std::string& Password() const { return FPassword; }
  // 127.0.0.1, the port, korveldb, root and the password.
  TDbConfig DbConfig() const;
  // The server's data folder (ends with '/').
  std::string DataDir() const;

  // Statements and queries on one kept connection to korveldb; errors are TTestDbError
  // (a std::runtime_error) with the server's message.
  void Exec(const std::string& ASql);
  TRows Query(const std::string& ASql);
  // First column of the first row; "" for NULL or no row.
  std::string Scalar(const std::string& ASql);
  // The CHECKSUM TABLE value of ATable; "" when the table does not exist.
  std::string Checksum(const std::string& ATable);
  // Drops urunler and satislar and creates them again, empty.
  void ResetSchema();
  // A counter of SHOW GLOBAL STATUS, e.g. "Com_replace".
  std::int64_t StatusCounter(const std::string& AName);

  // Moves the clock of a server started with a TServerClockSetup to AShift from the real one, at
  // once (the server reads it at every clock reading): a clock that is set while it runs.
  void ShiftClock(std::chrono::seconds AShift);

  // Shuts the server down cleanly; afterwards its port refuses connections. The folder stays
  // until destruction.
  void Stop();
  // Asks the server to shut down without waiting; Stop or destruction waits for it.
  void BeginStop();

 private:
  std::string FName;
  std::string FPassword;
  int FPort = 0;
  TDurability FDurability;
  std::chrono::seconds FClockShift{0};
  std::optional<TServerClockSetup> FClockSetup;
  int FOwnerPid;
  TTempDir FFolder;  // declared first: removed after the server is gone
  std::optional<TChildProcess> FInstall;
  std::optional<TChildProcess> FServer;
  std::mutex FClientLock;
  std::optional<TTestConnection> FClient;

  // Installs and starts one server on a free port.
  void Start();
  void BeginInstall();
  void FinishInstall();
  void BeginStart();
  // False when another program took the port first; throws on any other failure.
  bool FinishStart();
  void Setup();
  std::vector<std::string> CommonOptions() const;
  // The start of the server's command line that sets its clock as FClockSetup says.
  std::vector<std::string> ClockSetupPrefix() const;
  std::string ClockFile() const;
  std::string LogTail(const std::string& AFile) const;
  // Whether the server can be asked: it runs (or, for a Windows test program, was handed over).
  bool Running() const;
  TTestConnection& Client();
};

}  // namespace korvel::test
