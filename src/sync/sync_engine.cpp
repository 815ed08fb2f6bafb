/*
 * Sets up the engine and handles its lifetime: it starts one thread, stops it through a flag, an
 * event and a network signal, joins it, and closes the pair of connections. Settings are kept as a
 * copy under FConfigLock and read as whole snapshots. Manual copies connect the pair, run on the
 * caller's thread and leave it open. Status changes go to an observer, run on the main thread when
 * a dispatcher exists.
 */
#include "sync/sync_engine.h"

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "logging/logger.h"
#include "db/server_probe.h"
#include "platform/main_thread_dispatcher.h"

namespace korvel {

TSyncEngineServices ProcessServices() {
  // The backup engine is behind a lambda so it is made only when the hook calls it.
  return {ConfigManager(), Logger(), []() -> TBackupEngine& { return BackupEngine(); }};
}

TSyncEngine::TSyncEngine(TSyncEngineServices AServices)
    : FConfigManager(AServices.ConfigManager), FLogger(AServices.Logger), FBackupHook(std::move(AServices.BackupEngine)) {
  ReloadConfig();
}

TSyncEngine::~TSyncEngine() {
  // The owner is going away: a status hand-over to its (possibly this very) main thread while we
  // wait for the loop below could never be served.
  SetOnStatusChange(nullptr);
  StopSync();
  // The connections close only after the thread has been joined, so a running loop never has its
  // pair closed under it.
  WaitFor();
  DisconnectDatabases();
}

TAppConfig TSyncEngine::ReloadConfig() {
  FConfigManager.LoadConfig();  // on failure whatever Config holds is taken
  const TAppConfig Loaded = FConfigManager.Config();
  // The lock covers only the assignment; the file is read outside it.
  std::lock_guard Guard(FConfigLock);
  FConfig = Loaded;
  return Loaded;
}

TAppConfig TSyncEngine::Config() const {
  std::lock_guard Guard(FConfigLock);
  // Returns a copy, so a caller's snapshot stays whole while UpdateConfig replaces FConfig.
  return FConfig;
}

void TSyncEngine::Start() {
  std::lock_guard Guard(FThreadLock);
  // FStarted stays true after the loop ends, so the engine's thread runs at most once.
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread([this] { Execute(); });
}

void TSyncEngine::WaitFor() {
  std::lock_guard Guard(FThreadLock);
  // The engine's own thread skips the join, since joining itself would throw.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TSyncEngine::StopSync() {
  // exchange lets only the first call raise the event and signal; later calls return at once.
  if (FTerminated.exchange(true)) return;
  FStopEvent.Set();
  FNetworkStop->Raise();
}

void TSyncEngine::UpdateConfig(const TAppConfig& AConfig) {
  {
    std::lock_guard Guard(FConfigLock);
    FConfig = AConfig;
  }
  DisconnectDatabases();
}

bool TSyncEngine::TestConnection(const TDbConfig& ADbConfig, std::string& AVersion) {
  try {
    AVersion = ProbeServerVersion(ADbConfig, KPanelVersionQuery);
    return true;
  } catch (...) {
    AVersion.clear();
    return false;
  }
}

bool TSyncEngine::ConnectDatabases() {
  SetStatus(TSyncStatus::ssConnecting, "Veritabanlarina baglaniliyor...");
  try {
    const TAppConfig Current = Config();
    FPair.Open(Current.Local, Current.Merkez);
    FLogger.Success("Veritabanı bağlantıları hazır");
    return true;
  } catch (const std::exception& E) {
    // A failure caused by a stop leaves the status alone and logs only an info line, not ssError.
    if (StopRequested()) {
      // Not a fault of either database: the stop cut the wait short.
      FLogger.Info(std::string("Bağlantı durdurma isteğiyle kesildi: ") + E.what());
      return false;
    }
    const std::string Message = std::string("Bağlantı hatası: ") + E.what();
    SetStatus(TSyncStatus::ssError, Message);
    FLogger.Error(Message);
    return false;
  }
}

void TSyncEngine::DisconnectDatabases() noexcept { FPair.Close(); }

bool TSyncEngine::ManualCopy(const std::function<void()>& ACopy) {
  if (!ConnectDatabases()) return false;
  try {
    // The copy runs on the caller's thread; its errors become a log line and false.
    ACopy();
    return true;
  } catch (const std::exception& E) {
    FLogger.Error(std::string("Manuel sync hatası: ") + E.what());
  } catch (...) {
    FLogger.Error("Manuel sync hatası: bilinmeyen hata");
  }
  return false;
}

bool TSyncEngine::ManualSyncUrunlerFromMerkez() {
  return ManualCopy([this] { FTables.CopyUrunlerFromMerkez(); });
}

bool TSyncEngine::ManualSyncUrunlerToMerkez() {
  return ManualCopy([this] { FTables.CopyUrunlerToMerkez(); });
}

bool TSyncEngine::ManualSyncSatislarFromMerkez() {
  return ManualCopy([this] { FTables.CopySatislarFromMerkez(); });
}

bool TSyncEngine::ManualSyncSatislarToMerkez() {
  return ManualCopy([this] { FTables.PushSatislarManually(); });
}

std::string TSyncEngine::LastError() const {
  std::lock_guard Guard(FStatusLock);
  return FLastError;
}

TSyncStatusEvent TSyncEngine::OnStatusChange() const {
  std::lock_guard Guard(FStatusLock);
  return FOnStatusChange;
}

void TSyncEngine::SetOnStatusChange(TSyncStatusEvent AHandler) {
  std::lock_guard Guard(FStatusLock);
  FOnStatusChange = std::move(AHandler);
}

void TSyncEngine::SetStatus(TSyncStatus AStatus, const std::string& AMessage) {
  FStatus = AStatus;
  // An empty message changes the status but keeps the previous FLastError.
  if (!AMessage.empty()) {
    std::lock_guard Guard(FStatusLock);
    FLastError = AMessage;
  }
  // With no observer assigned, nothing is dispatched at all.
  if (!OnStatusChange()) return;
  // The observer runs on the main thread (asked again there: it may have been removed meanwhile).
  auto Notify = [this, AStatus, AMessage] {
    if (const TSyncStatusEvent Handler = OnStatusChange()) Handler(AStatus, AMessage);
  };
  try {
    // RunAndWait blocks until the observer has run on the main thread; without a dispatcher it
    // runs here on the calling thread.
    if (const auto Dispatcher = MainThreadDispatcher())
      Dispatcher->RunAndWait(Notify);
    else
      Notify();
  } catch (...) {
    // An observer's failure is not the engine's.
  }
}

}  // namespace korvel
