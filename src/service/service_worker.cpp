#include "service/service_worker.h"

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "logging/logger.h"

#include <memory>

namespace korvel {

namespace {
constexpr std::chrono::milliseconds KStopPoll{1000};
}

TServiceWorker::TServiceWorker(const TManualResetEvent& AStopEvent, TSyncEngineServices AServices)
    : FStopEvent(AStopEvent), FServices(AServices), FThread([this] { Execute(); }) {}

TServiceWorker::~TServiceWorker() {
  Terminate();
  WaitFor();
}

void TServiceWorker::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

bool TServiceWorker::BackupRunning() const noexcept {
  try {
    return FServices.BackupEngine().Busy();
  } catch (...) {
    return false;
  }
}

void TServiceWorker::Execute() noexcept {
  // Settings that cannot be read leave the settings manager with its defaults; the engine reloads
  // them before every pass, so a mended file is taken up without a restart.
  try {
    FServices.ConfigManager.LoadConfig();
    FServices.ConfigManager.LoadState();
  } catch (...) {
  }
  try {
    FServices.Logger.Info("=== KorvelServis Başlatıldı ===");
  } catch (...) {
  }
  try {
    {
      // The engine lives only inside this block: it is freed however the block is left.
      const std::unique_ptr<TSyncEngine> SyncEngine = std::make_unique<TSyncEngine>(FServices);
      SyncEngine->Start();
      while (!Terminated())
        if (FStopEvent.WaitFor(KStopPoll)) break;
      SyncEngine->StopSync();
      SyncEngine->WaitFor();
    }
    FServices.Logger.Info("=== KorvelServis Durduruldu ===");
  } catch (...) {
  }
  FFinished.Set();
}

}  // namespace korvel
