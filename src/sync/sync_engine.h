#pragma once
// The sync engine: a background thread that keeps the branch database (Local) and the central one
// (Merkez) in step, and the toolbox of connection test and manual copies for the control panel.

#include "backup/backup_schedule.h"
#include "config/app_config.h"
#include "db/db_connection.h"
#include "platform/date_time.h"
#include "platform/manual_reset_event.h"
#include "platform/socket_wait.h"
#include "sync/change_windows.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace korvel {

struct TSyncDirection;
class TRowCopy;
class TBackupEngine;
class TConfigManager;
class TLogger;

// What an engine works with: its settings and state files, its program log and the backup engine
// of its scheduled dumps. The backup engine is reached only when a dump is due, since making it
// looks for the dump tool and writes that to the backup log.
struct TSyncEngineServices {
  TConfigManager& ConfigManager;
  TLogger& Logger;
  std::function<TBackupEngine&()> BackupEngine;
};

// The process-wide ones, beside the executable.
TSyncEngineServices ProcessServices();

enum class TSyncStatus : std::uint8_t { ssIdle = 0, ssConnecting = 1, ssSyncing = 2, ssError = 3, ssStopped = 4 };

using TSyncStatusEvent = std::function<void(TSyncStatus AStatus, const std::string& AMessage)>;

class TSyncEngine {
 public:
  // Loads the settings; the thread does not run until Start.
  explicit TSyncEngine(TSyncEngineServices AServices = ProcessServices());
  TSyncEngine(const TSyncEngine&) = delete;
  TSyncEngine& operator=(const TSyncEngine&) = delete;
  // Requests the stop, waits for a started thread to end, drops both connections.
  ~TSyncEngine();

  // Starts the loop on the engine's own thread (once; later calls do nothing).
  void Start();
  // Waits until the loop has ended; returns at once when the thread was never started. Not on
  // the main thread while an observer is assigned: the loop's last status change waits for it.
  void WaitFor();
  // Requests the stop from any thread: sets the stop flag, then wakes the loop's wait. A statement
  // under way still gets KStopGrace to finish; a network wait that outlasts it (a server that no
  // longer answers) is cut, so a stop never waits for a connect or read time-out.
  void StopSync();
  static constexpr std::chrono::milliseconds KStopGrace{5000};
  // The stop flag; copies on any thread look at it.
  bool StopRequested() const { return FTerminated.load(); }

  // Takes new settings and drops both connections, so the next operation connects with them.
  void UpdateConfig(const TAppConfig& AConfig);
  TAppConfig Config() const;

  // Connects with ADbConfig on a connection of its own and reads the server version. Touches no
  // engine state and logs nothing; false (and an empty AVersion) when connecting or the query fails.
  static bool TestConnection(const TDbConfig& ADbConfig, std::string& AVersion);

  // Manual copies for the control panel; each connects when needed and leaves the pair open.
  bool ManualSyncUrunlerFromMerkez();
  bool ManualSyncUrunlerToMerkez();
  bool ManualSyncSatislarFromMerkez();
  bool ManualSyncSatislarToMerkez();

  TSyncStatus Status() const { return FStatus.load(); }
  std::string LastError() const;
  TSyncStatusEvent OnStatusChange() const;
  void SetOnStatusChange(TSyncStatusEvent AHandler);

 private:
  // The loop and one pass; a cycle works on one snapshot of the settings.
  void Execute();
  void DoSync(const TAppConfig& ASnapshot);
  // Compares the central clock with the PC's and returns the central one.
  TDateTime CheckServerClock();
  // Both servers' clocks and oldest open work, for the selections of this pass; warns when the
  // two clocks differ by a minute or more.
  TPassClocks ReadPassClocks();

  // Connections. A kept connection is checked before it is used again and reopened when it died.
  // Every connection the engine opens is built by CreateConnection, with the same settings.
  std::unique_ptr<TDbConnection> CreateConnection(const char* AName, const TDbConfig& AConfig) const;
  bool ConnectDatabases();
  void OpenConnection(std::unique_ptr<TDbConnection>& AConnection, const char* AName, const TDbConfig& AConfig);
  void DisconnectDatabases() noexcept;

  // Table steps. ALastSync is the last successful pass's Merkez time (zero: none yet); ABounds
  // where each server's incremental selection begins.
  void SyncUrunler(TDateTime ALastSync, const TSelectionBounds& ABounds);
  void SyncSatislar(TDateTime ALastSync, const TSelectionBounds& ABounds);
  void SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource, TDbConnection& ADestination,
                     TDateTime ALastSync, TDateTime ABound);
  // Sends the unsent Local sales to Merkez and marks the rows written; returns their number, or -1
  // when there was nothing to send.
  std::int32_t PushSatislar();
  // Copies ASource (a streamed result of ASourceConn) into ATable on ATarget. When the copy ends
  // before the source's last row, by a stop or an error, the source connection is cut rather than
  // made to read the rest of a possibly huge table; the next pass or manual copy reconnects.
  std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbConnection& ASourceConn,
                        TDbResult& ASource);
  // Runs ACopy into ATarget the same way.
  std::int32_t RunCopy(TRowCopy& ACopy, TDbConnection& ATarget, TDbConnection& ASourceConn,
                       TDbResult& ASource);
  // Warns once per connection and table when the incremental selection has no index to use.
  void CheckChangeIndex(TDbConnection& ASource, const std::string& ATable);
  bool ManualCopy(const std::function<void()>& ACopy);

  // Scheduled backup hook, run every cycle of the loop: the day's two dumps of the branch database.
  void CheckBackupSchedule(const TAppConfig& ASnapshot);
  void ConfigureBackup(const TAppConfig& ASnapshot);
  friend class TSyncEngineTestAccess;  // tests drive single cycles of the hook

  void SetStatus(TSyncStatus AStatus, const std::string& AMessage);
  // Reads the settings file into the engine's copy and returns that copy.
  TAppConfig ReloadConfig();

  TConfigManager& FConfigManager;
  TLogger& FLogger;
  std::function<TBackupEngine&()> FBackupEngine;

  mutable std::mutex FConfigLock;
  TAppConfig FConfig;
  std::unique_ptr<TDbConnection> FLocalConn;
  std::unique_ptr<TDbConnection> FMerkezConn;
  std::set<std::string> FChangeIndexChecked;  // "Local:urunler"...; forgotten with the pair
  std::set<std::string> FOpenWorkUnseen;      // "Local", "Merkez": no right to see others' work
  TChangeWindows FChangeWindows;              // what the last successful pass read of the clocks
  TManualResetEvent FStopEvent;
  std::atomic<bool> FTerminated{false};
  // Raised with the stop flag; watched by every network wait of the two connections.
  const std::shared_ptr<TCancelSignal> FNetworkStop = std::make_shared<TCancelSignal>(KStopGrace);
  std::atomic<TSyncStatus> FStatus{TSyncStatus::ssIdle};
  mutable std::mutex FStatusLock;  // guards FLastError and FOnStatusChange
  std::string FLastError;
  TSyncStatusEvent FOnStatusChange;
  TBackupSchedule FBackupSchedule;  // the day of each slot's last scheduled dump
  std::mutex FThreadLock;
  std::thread FThread;
  bool FStarted = false;
};

}  // namespace korvel
