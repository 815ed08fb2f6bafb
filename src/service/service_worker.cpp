#include "service/service_worker.h"

#include "config/config_manager.h"
#include "logging/logger.h"
#include "sync/sync_engine.h"

#include <memory>

namespace korvel {

namespace {
constexpr std::chrono::milliseconds KStopPoll{1000};
}

TServiceWorker::TServiceWorker(const TManualResetEvent& AStopEvent)
    : FStopEvent(AStopEvent), FThread([this] { Execute(); }) {}

TServiceWorker::~TServiceWorker() {
  Terminate();
  WaitFor();
}

void TServiceWorker::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TServiceWorker::Execute() noexcept {
  // Settings that cannot be read leave ConfigManager() with its defaults; the engine reloads
  // them before every pass, so a mended file is taken up without a restart.
  try {
    ConfigManager().LoadConfig();
    ConfigManager().LoadState();
  } catch (...) {
  }
  try {
    Logger().Info("=== KorvelServis Başlatıldı ===");
  } catch (...) {
  }
  try {
    {
      // The engine lives only inside this block: it is freed however the block is left.
      const std::unique_ptr<TSyncEngine> SyncEngine = std::make_unique<TSyncEngine>();
      SyncEngine->Start();
      while (!Terminated())
        if (FStopEvent.WaitFor(KStopPoll)) break;
      SyncEngine->StopSync();
      SyncEngine->WaitFor();
    }
    Logger().Info("=== KorvelServis Durduruldu ===");
  } catch (...) {
  }
}

}  // namespace korvel
