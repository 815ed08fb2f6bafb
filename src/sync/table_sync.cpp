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
  const char* ProbeSql;  // reads at most one row: is the destination table empty?
  const char* ChangedSql;
  const char* AllSql;
  const char* Table;
  const char* EmptyLine;
  const char* DoneLine;  // {} takes the rows written
};

namespace {

// {0}: the row digest expression, {1}: its column name.
constexpr const char* KUnsentSalesSql =
    "SELECT *, {0} AS {1} FROM satislar WHERE sync_durumu IS NULL OR sync_durumu = 0";
// Rows per marking statement: an id and a digest of 64 characters each, well under any packet limit.
constexpr std::size_t KMarkChunk = 1000;
// Carries each unsent row's digest beside it; not a column of the table, never copied.
constexpr const char* KDigestColumn = "korvel_satir_ozeti";

// An expression of every column of ATable that changes when any value of the row does: SHA-256
// over the quoted values (QUOTE keeps NULL apart from the text "NULL" and from an empty text).
std::string RowDigestSql(TDbConnection& AConnection, const std::string& ATable) {
  TDbResult Columns = AConnection.Open("SELECT * FROM " + QuoteIdentifier(ATable) + " LIMIT 0", TResultMode::rmBuffered);
  std::string Sql = "SHA2(CONCAT_WS(',', ";
  for (std::size_t I = 0; I < Columns.FieldCount(); ++I) {
    if (I > 0) Sql += ", ";
    Sql += "QUOTE(" + QuoteIdentifier(Columns.Fields()[I].Name) + ")";
  }
  return Sql + "), 256)";
}

bool Pulls(TSyncMode AMode) { return AMode == TSyncMode::smFromMerkez || AMode == TSyncMode::smBoth; }
bool Pushes(TSyncMode AMode) { return AMode == TSyncMode::smToMerkez || AMode == TSyncMode::smBoth; }

// ">=": a row changed in the same second as the selection's bound is still selected; the
// replacing statements make the repeated boundary rows harmless.
const TSyncDirection KUrunlerPull{
    "SELECT 1 FROM urunler LIMIT 1", "SELECT * FROM urunler WHERE guncelleme_tarihi >= :lastSync",
    "SELECT * FROM urunler", "urunler", "Local tablo bos, tum veriler aliniyor...",
    "Ürünler alındı: {} kayıt"};
const TSyncDirection KUrunlerPush{
    "SELECT 1 FROM urunler LIMIT 1", "SELECT * FROM urunler WHERE guncelleme_tarihi >= :lastSync",
    "SELECT * FROM urunler", "urunler", "Merkez tablo bos, tum veriler gonderiliyor...",
    "Ürünler gönderildi: {} kayıt"};
const TSyncDirection KSatislarPull{
    "SELECT 1 FROM satislar LIMIT 1",
    "SELECT * FROM satislar WHERE guncelleme_tarihi >= :lastSync", "SELECT * FROM satislar", "satislar",
    "Local satislar tablosu bos, tum veriler aliniyor...", "Satışlar alındı: {} kayıt"};
}  // namespace

std::int32_t TSyncEngine::RunCopy(TRowCopy& ACopy, TDbConnection& ATarget, TDbConnection& ASourceConn,
                                  TDbResult& ASource) {
  // A long copy runs its statements side by side over more connections, built like the pair.
  const char* Name = &ATarget == FLocalConn.get() ? "Local" : "Merkez";
  ACopy.SpreadOver([this, Name, Config = ATarget.Config()] {
    std::unique_ptr<TDbConnection> Connection = CreateConnection(Name, Config);
    Connection->Connect();
    return Connection;
  });
  std::int32_t Written = 0;
  try {
    Written = ACopy.Run();
  } catch (...) {
    ASourceConn.Abandon(ASource);
    throw;
  }
  ASourceConn.Abandon(ASource);
  return Written;
}

std::int32_t TSyncEngine::CopyRows(TDbConnection& ATarget, const std::string& ATable,
                                   TDbConnection& ASourceConn, TDbResult& ASource) {
  TRowCopy Copy(ATarget, ATable, ASource, [this] { return StopRequested(); });
  return RunCopy(Copy, ATarget, ASourceConn, ASource);
}

void TSyncEngine::CheckChangeIndex(TDbConnection& ASource, const std::string& ATable) {
  const std::string Name = (&ASource == FLocalConn.get() ? "Local:" : "Merkez:") + ATable;
  if (!FChangeIndexChecked.insert(Name).second) return;
  std::string Sql = "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ";
  AppendSqlLiteral(Sql, TDbFieldKind::fkText, ATable, ASource);
  Sql += " AND COLUMN_NAME = 'guncelleme_tarihi' AND SEQ_IN_INDEX = 1 LIMIT 1";
  TDbResult Index = ASource.Open(Sql, TResultMode::rmBuffered);
  if (Index.IsEmpty())
    FLogger.Warning(fmt::format("{} tablosunda guncelleme_tarihi sütununda indeks yok ({}): her sync tüm "
                                "tabloyu okur",
                                ATable, DbConfigToText(ASource.Config())));
}

void TSyncEngine::SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource,
                                TDbConnection& ADestination, TDateTime ALastSync, TDateTime ABound) {
  // Only whether the table is empty matters; counting its rows would read all of them.
  bool Empty = true;
  {
    TDbResult Probe = ADestination.Open(ADirection.ProbeSql, TResultMode::rmBuffered);
    Empty = Probe.IsEmpty();
  }
  if (Empty) FLogger.Info(ADirection.EmptyLine);
  const bool Incremental = !IsZeroDateTime(ALastSync) && !Empty;
  if (Incremental) CheckChangeIndex(ASource, ADirection.Table);
  const std::string Sql = Incremental ? BindParams(ADirection.ChangedSql, {{"lastSync", ABound}})
                                      : std::string(ADirection.AllSql);
  TDbResult Source = ASource.Open(Sql);
  const std::int32_t Written = CopyRows(ADestination, ADirection.Table, ASource, Source);
  FLogger.Success(fmt::format(fmt::runtime(ADirection.DoneLine), Written));
}

void TSyncEngine::SyncUrunler(TDateTime ALastSync, const TSelectionBounds& ABounds) {
  const TSyncMode Mode = Config().Sync.Urunler;
  if (Mode == TSyncMode::smDisabled) return;
  FLogger.Info("Ürünler sync başlıyor...");
  if (Pulls(Mode)) SyncDirection(KUrunlerPull, *FMerkezConn, *FLocalConn, ALastSync, ABounds.Merkez);
  if (StopRequested()) return;
  if (Pushes(Mode)) SyncDirection(KUrunlerPush, *FLocalConn, *FMerkezConn, ALastSync, ABounds.Local);
}

void TSyncEngine::SyncSatislar(TDateTime ALastSync, const TSelectionBounds& ABounds) {
  const TSyncMode Mode = Config().Sync.Satislar;
  if (Mode == TSyncMode::smDisabled) return;
  FLogger.Info("Satışlar sync başlıyor...");
  if (Pulls(Mode)) SyncDirection(KSatislarPull, *FMerkezConn, *FLocalConn, ALastSync, ABounds.Merkez);
  if (StopRequested()) return;
  if (Pushes(Mode)) {
    const std::int32_t Written = PushSatislar();
    if (Written >= 0) FLogger.Success(fmt::format("Satışlar gönderildi: {} kayıt", Written));
  }
}

std::int32_t TSyncEngine::PushSatislar() {
  std::int32_t Written = 0;
  std::vector<TRowCopy::TWrittenKey> Sent;
  TDbFieldKind IdKind = TDbFieldKind::fkInteger;
  std::string Digest;
  {
    // The unsent rows stream over a Local connection of their own: a copy that ends early cuts
    // that one instead of reading the rest, and the pair's Local stays open for the marking.
    std::unique_ptr<TDbConnection> Reader = CreateConnection("Local", FLocalConn->Config());
    Reader->Connect();
    Digest = RowDigestSql(*Reader, "satislar");
    TDbResult Source = Reader->Open(fmt::format(KUnsentSalesSql, Digest, QuoteIdentifier(KDigestColumn)));
    if (Source.IsEmpty()) {
      FLogger.Info("Gönderilecek satış yok");
      return -1;
    }
    IdKind = Source.Fields()[Source.FieldIndex("id")].Kind;
    // The ids are gathered while the rows stream: only rows that reached Merkez get marked, also
    // when a stop ends the copy early.
    TRowCopy Copy(*FMerkezConn, "satislar", Source, [this] { return StopRequested(); });
    Copy.CollectKeys("id", KDigestColumn);
    Written = RunCopy(Copy, *FMerkezConn, *Reader, Source);
    Sent = Copy.WrittenKeys();
  }

  // A row is marked only while it still holds what was sent: one changed since it was read (a
  // corrected sale, say) stays unsent and travels again. Its digest, not its change time, tells:
  // that has whole seconds and a table need not keep it at all.
  for (std::size_t First = 0; Written > 0 && First < Sent.size(); First += KMarkChunk) {
    const std::size_t Last = std::min(Sent.size(), First + KMarkChunk);
    std::string Sql = "UPDATE satislar SET sync_durumu = 1 WHERE id IN (";
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, IdKind, Sent[I].Key, *FLocalConn);
    }
    Sql += ") AND " + Digest + " IN (";
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, TDbFieldKind::fkText, Sent[I].Digest, *FLocalConn);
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
