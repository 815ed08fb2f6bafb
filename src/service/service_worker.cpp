#include "service/service_worker.h"

#include "config/config_manager.h"
#include "logging/logger.h"
#if __has_include("sync/sync_engine.h")
#include "sync/sync_engine.h"
#define KORVEL_HAS_ENGINE 1
#endif

#include <memory>

namespace korvel {

namespace {
constexpr std::chrono::milliseconds KStopPoll{1000};
}

TServiceWorker::TServiceWorker(const TServiceStopEvent& AStopEvent)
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
#ifdef KORVEL_HAS_ENGINE
    ConfigManager().LoadConfig();
    ConfigManager().LoadState();
#endif
  } catch (...) {
  }
  try {
    Logger().Info("=== KorvelServis Başlatıldı ===");
  } catch (...) {
  }
  try {
#ifdef KORVEL_HAS_ENGINE
    {
      std::unique_ptr<TSyncEngine> SyncEngine = std::make_unique<TSyncEngine>();
      SyncEngine->Start();
      while (!Terminated())
        if (FStopEvent.WaitFor(KStopPoll)) break;
      SyncEngine->StopSync();
      SyncEngine->WaitFor();
    }
#else
    while (!Terminated())
      if (FStopEvent.WaitFor(KStopPoll)) break;
#endif
    Logger().Info("=== KorvelServis Durduruldu ===");
  } catch (...) {
  }
}

}  // namespace korvel
