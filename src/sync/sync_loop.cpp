// The engine thread's loop and one sync pass.
#include "sync/sync_engine.h"

#include "config/config_manager.h"
#include "logging/logger.h"
#include "platform/clock.h"
#include "sync/window_memory_file.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <exception>

namespace korvel {

namespace {

constexpr std::int32_t KInactivePeriodMs = 5000;

// AMs / 1000 rounded to the nearest whole number, a tie going to the even one.
std::int64_t RoundMsToSeconds(std::int64_t AMs) {
  std::int64_t Quotient = AMs / 1000;
  std::int64_t Rest = AMs % 1000;
  if (Rest < 0) {
    Rest += 1000;
    --Quotient;
  }
  if (Rest > 500 || (Rest == 500 && Quotient % 2 != 0)) ++Quotient;
  return Quotient;
}

std::string ErrorText(std::exception_ptr AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "bilinmeyen hata";
  }
}

}  // namespace

void TSyncEngine::Execute() {
  FLogger.Info("=== KorvelServis Sync Engine Başlatıldı ===");
  try {
    while (!StopRequested()) {
      const TAppConfig Snapshot = ReloadConfig();
      std::int32_t PeriodMs = KInactivePeriodMs;
      if (Snapshot.Sync.Aktif) {
        DoSync(Snapshot);
        PeriodMs = GetSyncPeriodMs(Snapshot.Sync);
        FLogger.Info(fmt::format("Sonraki sync: {} saniye sonra", PeriodMs / 1000));
      } else {
        SetStatus(TSyncStatus::ssIdle, "Sync devre dışı");
      }
      FBackupHook.Run(Snapshot);
      FCheckHook.Run(Snapshot);
      if (StopRequested()) break;
      if (FStopEvent.WaitFor(std::chrono::milliseconds(PeriodMs))) break;
    }
  } catch (...) {
    // Nothing may end the thread without its end sequence; the error is logged and the loop ends.
    FLogger.Error("Sync motoru hatası: " + ErrorText(std::current_exception()));
  }
  DisconnectDatabases();
  SetStatus(TSyncStatus::ssStopped, "Sync durduruldu");
  FLogger.Info("=== KorvelServis Sync Engine Durduruldu ===");
}

void TSyncEngine::CheckPcClock(const TPassClocks& AClocks) {
  // Instants are compared: a Merkez in another time zone with a right clock is no difference.
  // Merkez's clock in whole seconds, as its NOW() gives it.
  const TDateTime Server = std::chrono::floor<std::chrono::seconds>(AClocks.Merkez.Utc);
  const std::int64_t Diff = RoundMsToSeconds((Server - AClocks.PcUtc).count());
  const std::int64_t Abs = std::llabs(Diff);
  if (Abs < 60) {
    FLogger.Debug(fmt::format("Saat farkı: {} saniye (OK)", Abs));
    return;
  }
  const std::int64_t Minutes = Abs / 60;
  const std::string Text =
      Diff > 0 ? fmt::format("PC saati {} dakika GERİ!", Minutes) : fmt::format("PC saati {} dakika İLERİ!", Minutes);
  FLogger.Warning("⚠ SAAT FARKI: " + Text);
  // Both times as the PC's local clock shows them.
  const TDateTime Pc = Now();
  FLogger.Warning(fmt::format("  Sunucu: {} | PC: {}", FormatTime(Server + (Pc - Clock()->UtcNow())), FormatTime(Pc)));
}

void TSyncEngine::CheckServerClocks(const TPassClocks& AClocks) {
  const std::int64_t Diff = RoundMsToSeconds((AClocks.Local.Utc - AClocks.Merkez.Utc).count());
  const bool Differ = std::llabs(Diff) >= 60;
  if (Differ == FServerClocksDiffer) return;
  FServerClocksDiffer = Differ;
  if (Differ)
    FLogger.Warning(fmt::format("⚠ SUNUCU SAATLERİ FARKLI: Local sunucu saati Merkez'den {} saniye {}",
                                std::llabs(Diff), Diff < 0 ? "GERİ" : "İLERİ"));
  else
    FLogger.Info("SUNUCU SAATLERİ UYUMLU: Local ve Merkez sunucu saatleri arasındaki fark bir dakikanın altında");
}

TPassClocks TSyncEngine::ReadPassClocks() {
  const TPassClocks Clocks = FPair.ReadClocks();
  CheckPcClock(Clocks);
  CheckServerClocks(Clocks);
  return Clocks;
}

void TSyncEngine::RestoreChangeWindows() {
  if (FChangeWindowsRestored) return;
  FChangeWindowsRestored = true;
  if (auto Memory = LoadWindowMemory(WindowMemoryPath(FConfigManager.StatePath()), FLogger))
    FChangeWindows.Restore(std::move(*Memory));
}

void TSyncEngine::RunPass() { DoSync(ReloadConfig()); }

void TSyncEngine::DoSync(const TAppConfig& ASnapshot) {
  // The cycle has just read the settings: the pass works on that snapshot.
  if (!ASnapshot.Sync.Aktif) {
    FLogger.Debug("Sync devre dışı");
    return;
  }
  SetStatus(TSyncStatus::ssSyncing, "Senkronizasyon basliyor...");
  FLogger.Info("--- Sync başlıyor ---");
  try {
    if (!ConnectDatabases()) return;
    const TPassClocks Clocks = ReadPassClocks();
    // Merkez's clock on the scale of its change times, in whole seconds as the state keeps it.
    const TDateTime Server = std::chrono::floor<std::chrono::seconds>(Clocks.Merkez.Now);
    const std::string Servers = DbConfigToText(FPair.Local().Config()) + " " + DbConfigToText(FPair.Merkez().Config());
    const TDateTime LastSync = FConfigManager.State().LastSyncTime;
    RestoreChangeWindows();
    const TSelectionBounds Bounds = FChangeWindows.Bounds(LastSync, Clocks, Servers);
    FTables.SyncUrunler(ASnapshot.Sync.Urunler, LastSync, Bounds, Clocks);
    if (StopRequested()) return;
    FTables.SyncSatislar(ASnapshot.Sync.Satislar, LastSync, Bounds, Clocks);
    if (StopRequested()) return;
    FChangeWindows.Remember(Server, Clocks, Servers, Bounds);

    TSyncState State = FConfigManager.State();
    State.LastSyncTime = Server;
    State.LastSyncStatus = "Basarili";
    FConfigManager.SetState(State);
    FConfigManager.SaveState();
    SaveWindowMemory(WindowMemoryPath(FConfigManager.StatePath()), *FChangeWindows.Memory(), FLogger);
    SetStatus(TSyncStatus::ssIdle, "Sync tamamlandı");
    FLogger.Info("--- Sync tamamlandı ---");
  } catch (...) {
    const std::string Message = ErrorText(std::current_exception());
    if (StopRequested()) {
      // The stop cut a network wait short: like any stopped pass, no error and no state change.
      FLogger.Info("Sync durdurma isteğiyle kesildi: " + Message);
      return;
    }
    SetStatus(TSyncStatus::ssError, Message);
    FLogger.Error("Sync hatası: " + Message);
    TSyncState State = FConfigManager.State();
    State.LastSyncStatus = "Hata: " + Message;
    FConfigManager.SetState(State);
    FConfigManager.SaveState();
  }
}

}  // namespace korvel
