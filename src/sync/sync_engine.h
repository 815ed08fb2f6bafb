#pragma once
// The sync engine: a background thread that keeps the branch database (Local) and the central one
// (Merkez) in step, and the toolbox of connection test and manual copies for the control panel.

#include "config/app_config.h"
#include "db/db_connection.h"
#include "platform/date_time.h"
#include "platform/manual_reset_event.h"
#include "platform/socket_wait.h"
#include "sync/backup_hook.h"
#include "sync/change_windows.h"
#include "sync/check_hook.h"
#include "sync/db_pair.h"
#include "sync/sent_sales.h"
#include "sync/table_sync.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvel {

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

  // One pass on the caller's thread, with the settings read as the loop reads them: for a caller
  // that paces passes itself, never while the engine's own thread runs.
  void RunPass();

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
  // Both servers' clocks for the selections of this pass. Compares Merkez's with the PC's, and
  // says when Local's and Merkez's start and stop differing by a minute or more.
  TPassClocks ReadPassClocks();
  void CheckPcClock(const TPassClocks& AClocks);
  void CheckServerClocks(const TPassClocks& AClocks);
  // The last pass's clocks as the file beside the state file has them, once per engine.
  void RestoreChangeWindows();

  // Opens the pair with the current settings; false (with the status and a log line) on failure.
  bool ConnectDatabases();
  void DisconnectDatabases() noexcept;
  // Connects and runs a manual copy, turning its error into a log line and false.
  bool ManualCopy(const std::function<void()>& ACopy);

  void SetStatus(TSyncStatus AStatus, const std::string& AMessage);
  // Reads the settings file into the engine's copy and returns that copy.
  TAppConfig ReloadConfig();

  TConfigManager& FConfigManager;
  TLogger& FLogger;

  mutable std::mutex FConfigLock;
  TAppConfig FConfig;
  TManualResetEvent FStopEvent;
  std::atomic<bool> FTerminated{false};
  // Raised with the stop flag; watched by every network wait of the engine's connections.
  const std::shared_ptr<TCancelSignal> FNetworkStop = std::make_shared<TCancelSignal>(KStopGrace);
  std::atomic<TSyncStatus> FStatus{TSyncStatus::ssIdle};
  mutable std::mutex FStatusLock;  // guards FLastError and FOnStatusChange
  std::string FLastError;
  TSyncStatusEvent FOnStatusChange;
  TDbPair FPair{FLogger, FNetworkStop};
  TTableSync FTables{FPair, FLogger, [this] { return StopRequested(); }, SentSalesPath(FConfigManager)};
  TChangeWindows FChangeWindows;  // what the last successful pass read of the clocks
  bool FChangeWindowsRestored = false;
  bool FServerClocksDiffer = false;  // told once when it starts, once when it ends
  TBackupHook FBackupHook;
  TCheckHook FCheckHook{FLogger, FNetworkStop, [this] { return StopRequested(); }};
  std::mutex FThreadLock;
  std::thread FThread;
  bool FStarted = false;
};

}  // namespace korvel
