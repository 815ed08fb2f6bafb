// The engine thread's loop and one sync pass.
#include "sync/sync_engine.h"

#include "config/config_manager.h"
#include "logging/logger.h"
#include "platform/clock.h"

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
  Logger().Info("=== KorvelServis Sync Engine Başlatıldı ===");
  try {
    while (!StopRequested()) {
      ReloadConfig();
      const TAppConfig Current = Config();
      std::int32_t PeriodMs = KInactivePeriodMs;
      if (Current.Sync.Aktif) {
        DoSync();
        PeriodMs = GetSyncPeriodMs(Config().Sync);
        Logger().Info(fmt::format("Sonraki sync: {} saniye sonra", PeriodMs / 1000));
      } else {
        SetStatus(TSyncStatus::ssIdle, "Sync devre dışı");
      }
      CheckBackupSchedule();
      if (StopRequested()) break;
      if (FStopEvent.WaitFor(std::chrono::milliseconds(PeriodMs))) break;
    }
  } catch (...) {
    // Nothing may end the thread without its end sequence; the error is logged and the loop ends.
    Logger().Error("Sync motoru hatası: " + ErrorText(std::current_exception()));
  }
  DisconnectDatabases();
  SetStatus(TSyncStatus::ssStopped, "Sync durduruldu");
  Logger().Info("=== KorvelServis Sync Engine Durduruldu ===");
}

void TSyncEngine::CheckBackupSchedule() {
  // The scheduled backups of the day hook in here.
}

TDateTime TSyncEngine::CheckServerClock() {
  const TDateTime Pc = Now();
  TDateTime Server = Pc;
  {
    TDbResult Result = FMerkezConn->Open("SELECT NOW() as serverTime", TResultMode::rmBuffered);
    if (!Result.Eof()) Server = Result.AsDateTime(Result.FieldIndex("serverTime"));
  }
  const std::int64_t Diff = RoundMsToSeconds((Server - Pc).count());
  const std::int64_t Abs = std::llabs(Diff);
  if (Abs < 60) {
    Logger().Debug(fmt::format("Saat farkı: {} saniye (OK)", Abs));
  } else {
    const std::int64_t Minutes = Abs / 60;
    const std::string Text = Diff > 0 ? fmt::format("PC saati {} dakika GERİ!", Minutes)
                                      : fmt::format("PC saati {} dakika İLERİ!", Minutes);
    Logger().Warning("⚠ SAAT FARKI: " + Text);
    Logger().Warning(fmt::format("  Sunucu: {} | PC: {}", FormatTime(Server), FormatTime(Pc)));
  }
  return Server;
}

void TSyncEngine::DoSync() {
  ReloadConfig();
  if (!Config().Sync.Aktif) {
    Logger().Debug("Sync devre dışı");
    return;
  }
  SetStatus(TSyncStatus::ssSyncing, "Senkronizasyon basliyor...");
  Logger().Info("--- Sync başlıyor ---");
  try {
    if (!ConnectDatabases()) return;
    const TDateTime Server = CheckServerClock();
    SyncUrunler();
    if (StopRequested()) return;
    SyncSatislar();
    if (StopRequested()) return;

    TSyncState State = ConfigManager().State();
    State.LastSyncTime = Server;
    State.LastSyncStatus = "Basarili";
    ConfigManager().SetState(State);
    ConfigManager().SaveState();
    SetStatus(TSyncStatus::ssIdle, "Sync tamamlandı");
    Logger().Info("--- Sync tamamlandı ---");
  } catch (...) {
    const std::string Message = ErrorText(std::current_exception());
    SetStatus(TSyncStatus::ssError, Message);
    Logger().Error("Sync hatası: " + Message);
    TSyncState State = ConfigManager().State();
    State.LastSyncStatus = "Hata: " + Message;
    ConfigManager().SetState(State);
    ConfigManager().SaveState();
  }
}

}  // namespace korvel
