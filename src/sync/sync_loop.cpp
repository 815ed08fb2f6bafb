// The engine thread's loop and one sync pass.
#include "sync/sync_engine.h"

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "logging/logger.h"
#include "platform/clock.h"
#include "sync/server_clock.h"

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
      CheckBackupSchedule(Snapshot);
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

void TSyncEngine::ConfigureBackup(const TAppConfig& ASnapshot) {
  FBackupEngine().Configure(ASnapshot.Local);
  FBackupEngine().SetSettings(ASnapshot.Backup);
}

void TSyncEngine::CheckBackupSchedule(const TAppConfig& ASnapshot) {
  if (!ASnapshot.Backup.Aktif || ASnapshot.Backup.Klasor.empty()) return;
  // The backup engine always gets the latest branch settings, also in cycles without a slot due.
  ConfigureBackup(ASnapshot);
  FBackupSchedule.RunDueSlot(ASnapshot.Backup, Now(), [this](std::int32_t AHour) {
    FBackupEngine().Log(fmt::format("[INF] Zamanlanmış yedek başlıyor (Saat {}:00)...", AHour));
    return FBackupEngine().DoBackup(fmt::format("Zamanlanmış {}:00", AHour));
  });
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
    FLogger.Debug(fmt::format("Saat farkı: {} saniye (OK)", Abs));
  } else {
    const std::int64_t Minutes = Abs / 60;
    const std::string Text = Diff > 0 ? fmt::format("PC saati {} dakika GERİ!", Minutes)
                                      : fmt::format("PC saati {} dakika İLERİ!", Minutes);
    FLogger.Warning("⚠ SAAT FARKI: " + Text);
    FLogger.Warning(fmt::format("  Sunucu: {} | PC: {}", FormatTime(Server), FormatTime(Pc)));
  }
  return Server;
}

TPassClocks TSyncEngine::ReadPassClocks() {
  auto Read = [this](TDbConnection& AConnection, const char* AName) {
    bool Visible = !FOpenWorkUnseen.contains(AName);
    const TServerClock Clock = ReadServerClock(AConnection, Visible);
    if (!Visible && FOpenWorkUnseen.insert(AName).second)
      FLogger.Info(fmt::format("{} sunucusunda açık işlemler görülemiyor (PROCESS yetkisi yok): artımlı seçim "
                               "{} dakika geriden başlıyor",
                               AName, TChangeWindows::KUnseenMargin.count()));
    return Clock;
  };
  // Local first: Merkez's later reading makes the measured offset err on the early side.
  TPassClocks Clocks;
  Clocks.Local = Read(*FLocalConn, "Local");
  Clocks.Merkez = Read(*FMerkezConn, "Merkez");
  const std::int64_t Diff = RoundMsToSeconds(Clocks.LocalOffset().count());
  if (std::llabs(Diff) >= 60)
    FLogger.Warning(fmt::format("⚠ SAAT FARKI: Local sunucu saati Merkez'den {} saniye {}", std::llabs(Diff),
                                Diff < 0 ? "GERİ" : "İLERİ"));
  return Clocks;
}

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
    const TDateTime Server = CheckServerClock();
    const TPassClocks Clocks = ReadPassClocks();
    const std::string Servers = DbConfigToText(FLocalConn->Config()) + " " + DbConfigToText(FMerkezConn->Config());
    const TDateTime LastSync = FConfigManager.State().LastSyncTime;
    const TSelectionBounds Bounds = FChangeWindows.Bounds(LastSync, Clocks, Servers);
    SyncUrunler(LastSync, Bounds);
    if (StopRequested()) return;
    SyncSatislar(LastSync, Bounds);
    if (StopRequested()) return;
    FChangeWindows.Remember(Server, Clocks, Servers);

    TSyncState State = FConfigManager.State();
    State.LastSyncTime = Server;
    State.LastSyncStatus = "Basarili";
    FConfigManager.SetState(State);
    FConfigManager.SaveState();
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
