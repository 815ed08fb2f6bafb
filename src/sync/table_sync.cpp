// What is copied for each table, in which direction, and the manual copies.
#include "sync/sync_engine.h"

#include "config/config_manager.h"
#include "db/db_params.h"
#include "logging/logger.h"
#include "sync/row_copy.h"
#include "db/sql_literal.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace korvel {

struct TSyncDirection {
  const char* CountSql;
  const char* ChangedSql;
  const char* AllSql;
  const char* Table;
  const char* EmptyLine;
  const char* DoneLine;  // {} takes the rows written
};

namespace {

constexpr const char* KUnsentSalesSql =
    "SELECT * FROM satislar WHERE sync_durumu IS NULL OR sync_durumu = 0";
constexpr std::size_t KMarkChunk = 10000;  // ids per marking statement, well under any packet limit

bool Pulls(TSyncMode AMode) { return AMode == TSyncMode::smFromMerkez || AMode == TSyncMode::smBoth; }
bool Pushes(TSyncMode AMode) { return AMode == TSyncMode::smToMerkez || AMode == TSyncMode::smBoth; }

// ">=": a row changed in the same second as the central clock reading, after it was read, is
// still selected; the replacing statements make the repeated boundary rows harmless.
const TSyncDirection KUrunlerPull{
    "SELECT COUNT(*) as cnt FROM urunler", "SELECT * FROM urunler WHERE guncelleme_tarihi >= :lastSync",
    "SELECT * FROM urunler", "urunler", "Local tablo bos, tum veriler aliniyor...",
    "Ürünler alındı: {} kayıt"};
const TSyncDirection KUrunlerPush{
    "SELECT COUNT(*) as cnt FROM urunler", "SELECT * FROM urunler WHERE guncelleme_tarihi >= :lastSync",
    "SELECT * FROM urunler", "urunler", "Merkez tablo bos, tum veriler gonderiliyor...",
    "Ürünler gönderildi: {} kayıt"};
const TSyncDirection KSatislarPull{
    "SELECT COUNT(*) as cnt FROM satislar",
    "SELECT * FROM satislar WHERE guncelleme_tarihi >= :lastSync", "SELECT * FROM satislar", "satislar",
    "Local satislar tablosu bos, tum veriler aliniyor...", "Satışlar alındı: {} kayıt"};
}  // namespace

std::int32_t TSyncEngine::CopyRows(TDbConnection& ATarget, const std::string& ATable,
                                   TDbConnection& ASourceConn, TDbResult& ASource) {
  std::int32_t Written = 0;
  try {
    Written = korvel::CopyRows(ATarget, ATable, ASource, [this] { return StopRequested(); }, KCopyBatchSize);
  } catch (...) {
    ASourceConn.Abandon(ASource);
    throw;
  }
  ASourceConn.Abandon(ASource);
  return Written;
}

void TSyncEngine::SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource,
                                TDbConnection& ADestination, TDateTime ALastSync) {
  std::int64_t Count = 0;
  {
    TDbResult Result = ADestination.Open(ADirection.CountSql, TResultMode::rmBuffered);
    if (!Result.Eof()) Count = Result.AsInteger(Result.FieldIndex("cnt"));
  }
  if (Count == 0) FLogger.Info(ADirection.EmptyLine);
  const std::string Sql = (!IsZeroDateTime(ALastSync) && Count != 0)
                              ? BindParams(ADirection.ChangedSql, {{"lastSync", ALastSync}})
                              : std::string(ADirection.AllSql);
  TDbResult Source = ASource.Open(Sql);
  const std::int32_t Written = CopyRows(ADestination, ADirection.Table, ASource, Source);
  FLogger.Success(fmt::format(fmt::runtime(ADirection.DoneLine), Written));
}

void TSyncEngine::SyncUrunler() {
  const TSyncMode Mode = Config().Sync.Urunler;
  if (Mode == TSyncMode::smDisabled) return;
  FLogger.Info("Ürünler sync başlıyor...");
  const TDateTime LastSync = FConfigManager.State().LastSyncTime;
  if (Pulls(Mode)) SyncDirection(KUrunlerPull, *FMerkezConn, *FLocalConn, LastSync);
  if (StopRequested()) return;
  if (Pushes(Mode)) SyncDirection(KUrunlerPush, *FLocalConn, *FMerkezConn, LastSync);
}

void TSyncEngine::SyncSatislar() {
  const TSyncMode Mode = Config().Sync.Satislar;
  if (Mode == TSyncMode::smDisabled) return;
  FLogger.Info("Satışlar sync başlıyor...");
  const TDateTime LastSync = FConfigManager.State().LastSyncTime;
  if (Pulls(Mode)) SyncDirection(KSatislarPull, *FMerkezConn, *FLocalConn, LastSync);
  if (StopRequested()) return;
  if (Pushes(Mode)) {
    const std::int32_t Written = PushSatislar();
    if (Written >= 0) FLogger.Success(fmt::format("Satışlar gönderildi: {} kayıt", Written));
  }
}

std::int32_t TSyncEngine::PushSatislar() {
  std::int32_t Written = 0;
  std::vector<std::string> Ids;
  TDbFieldKind IdKind = TDbFieldKind::fkInteger;
  {
    TDbResult Source = FLocalConn->Open(KUnsentSalesSql);
    if (Source.IsEmpty()) {
      FLogger.Info("Gönderilecek satış yok");
      return -1;
    }
    IdKind = Source.Fields()[Source.FieldIndex("id")].Kind;
    // The ids are gathered while the rows stream: only rows that reached Merkez get marked, also
    // when a stop ends the copy early.
    TRowCopy Copy(*FMerkezConn, "satislar", Source, [this] { return StopRequested(); });
    Copy.CollectKeys("id");
    Written = Copy.Run();
    Ids = Copy.WrittenKeys();
  }  // the streamed result must be gone before Local runs the marking statement

  for (std::size_t First = 0; Written > 0 && First < Ids.size(); First += KMarkChunk) {
    std::string Sql = "UPDATE satislar SET sync_durumu = 1 WHERE id IN (";
    const std::size_t Last = std::min(Ids.size(), First + KMarkChunk);
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, IdKind, Ids[I], *FLocalConn);
    }
    Sql += ')';
    FLocalConn->Execute(Sql);
  }
  return Written;
}

bool TSyncEngine::ManualCopy(const std::function<void()>& ACopy) {
  if (!ConnectDatabases()) return false;
  try {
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
  return ManualCopy([this] {
    TDbResult Source = FMerkezConn->Open("SELECT * FROM urunler");
    const std::int32_t Written = CopyRows(*FLocalConn, "urunler", *FMerkezConn, Source);
    FLogger.Success(fmt::format("Manuel sync: {} ürün merkezden alındı", Written));
  });
}

bool TSyncEngine::ManualSyncUrunlerToMerkez() {
  return ManualCopy([this] {
    TDbResult Source = FLocalConn->Open("SELECT * FROM urunler");
    const std::int32_t Written = CopyRows(*FMerkezConn, "urunler", *FLocalConn, Source);
    FLogger.Success(fmt::format("Manuel sync: {} ürün merkeze gönderildi", Written));
  });
}

bool TSyncEngine::ManualSyncSatislarFromMerkez() {
  return ManualCopy([this] {
    TDbResult Source =
        FMerkezConn->Open("SELECT * FROM satislar WHERE tarih >= DATE_SUB(NOW(), INTERVAL 7 DAY)");
    const std::int32_t Written = CopyRows(*FLocalConn, "satislar", *FMerkezConn, Source);
    FLogger.Success(fmt::format("Manuel sync: {} satış merkezden alındı", Written));
  });
}

bool TSyncEngine::ManualSyncSatislarToMerkez() {
  return ManualCopy([this] {
    const std::int32_t Written = PushSatislar();
    if (Written >= 0) FLogger.Success(fmt::format("Manuel sync: {} satış merkeze gönderildi", Written));
  });
}

}  // namespace korvel
