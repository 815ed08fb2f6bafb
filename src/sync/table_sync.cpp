#include "sync/table_sync.h"

#include "config/config_manager.h"
#include "db/db_params.h"
#include "db/sql_literal.h"
#include "logging/logger.h"
#include "sync/db_pair.h"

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

TTableSync::TTableSync(TDbPair& APair, TLogger& ALogger, TStopPredicate AStopRequested)
    : FPair(APair), FLogger(ALogger), FStopRequested(std::move(AStopRequested)) {}

std::int32_t TTableSync::RunCopy(TRowCopy& ACopy, TDbConnection& ATarget, TDbConnection& ASourceConn,
                                 TDbResult& ASource) {
  // A long copy runs its statements side by side over more connections, built like the pair.
  ACopy.SpreadOver([this, Name = FPair.NameOf(ATarget), Config = ATarget.Config()] {
    std::unique_ptr<TDbConnection> Connection = FPair.CreateConnection(Name, Config);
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

std::int32_t TTableSync::CopyRows(TDbConnection& ATarget, const std::string& ATable,
                                   TDbConnection& ASourceConn, TDbResult& ASource) {
  TRowCopy Copy(ATarget, ATable, ASource, FStopRequested);
  return RunCopy(Copy, ATarget, ASourceConn, ASource);
}

void TTableSync::SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource,
                                TDbConnection& ADestination, TDateTime ALastSync, TDateTime ABound) {
  // Only whether the table is empty matters; counting its rows would read all of them.
  bool Empty = true;
  {
    TDbResult Probe = ADestination.Open(ADirection.ProbeSql, TResultMode::rmBuffered);
    Empty = Probe.IsEmpty();
  }
  if (Empty) FLogger.Info(ADirection.EmptyLine);
  const bool Incremental = !IsZeroDateTime(ALastSync) && !Empty;
  if (Incremental) FPair.CheckChangeIndex(ASource, ADirection.Table);
  const std::string Sql = Incremental ? BindParams(ADirection.ChangedSql, {{"lastSync", ABound}})
                                      : std::string(ADirection.AllSql);
  TDbResult Source = ASource.Open(Sql);
  const std::int32_t Written = CopyRows(ADestination, ADirection.Table, ASource, Source);
  FLogger.Success(fmt::format(fmt::runtime(ADirection.DoneLine), Written));
}

void TTableSync::SyncUrunler(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds) {
  if (AMode == TSyncMode::smDisabled) return;
  FLogger.Info("Ürünler sync başlıyor...");
  if (Pulls(AMode)) SyncDirection(KUrunlerPull, FPair.Merkez(), FPair.Local(), ALastSync, ABounds.Merkez);
  if (StopRequested()) return;
  if (Pushes(AMode)) SyncDirection(KUrunlerPush, FPair.Local(), FPair.Merkez(), ALastSync, ABounds.Local);
}

void TTableSync::SyncSatislar(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds) {
  if (AMode == TSyncMode::smDisabled) return;
  FLogger.Info("Satışlar sync başlıyor...");
  if (Pulls(AMode)) SyncDirection(KSatislarPull, FPair.Merkez(), FPair.Local(), ALastSync, ABounds.Merkez);
  if (StopRequested()) return;
  if (Pushes(AMode)) {
    const std::int32_t Written = PushSatislar();
    if (Written >= 0) FLogger.Success(fmt::format("Satışlar gönderildi: {} kayıt", Written));
  }
}

std::int32_t TTableSync::PushSatislar() {
  std::int32_t Written = 0;
  std::vector<TRowCopy::TWrittenKey> Sent;
  TDbFieldKind IdKind = TDbFieldKind::fkInteger;
  std::string Digest;
  {
    // The unsent rows stream over a Local connection of their own: a copy that ends early cuts
    // that one instead of reading the rest, and the pair's Local stays open for the marking.
    std::unique_ptr<TDbConnection> Reader = FPair.CreateConnection("Local", FPair.Local().Config());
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
    TRowCopy Copy(FPair.Merkez(), "satislar", Source, FStopRequested);
    Copy.CollectKeys("id", KDigestColumn);
    Written = RunCopy(Copy, FPair.Merkez(), *Reader, Source);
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
      AppendSqlLiteral(Sql, IdKind, Sent[I].Key, FPair.Local());
    }
    Sql += ") AND " + Digest + " IN (";
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, TDbFieldKind::fkText, Sent[I].Digest, FPair.Local());
    }
    Sql += ')';
    FPair.Local().Execute(Sql);
  }
  return Written;
}

void TTableSync::CopyUrunlerFromMerkez() {
  TDbResult Source = FPair.Merkez().Open("SELECT * FROM urunler");
  const std::int32_t Written = CopyRows(FPair.Local(), "urunler", FPair.Merkez(), Source);
  FLogger.Success(fmt::format("Manuel sync: {} ürün merkezden alındı", Written));
}

void TTableSync::CopyUrunlerToMerkez() {
  TDbResult Source = FPair.Local().Open("SELECT * FROM urunler");
  const std::int32_t Written = CopyRows(FPair.Merkez(), "urunler", FPair.Local(), Source);
  FLogger.Success(fmt::format("Manuel sync: {} ürün merkeze gönderildi", Written));
}

void TTableSync::CopySatislarFromMerkez() {
  TDbResult Source = FPair.Merkez().Open("SELECT * FROM satislar WHERE tarih >= DATE_SUB(NOW(), INTERVAL 7 DAY)");
  const std::int32_t Written = CopyRows(FPair.Local(), "satislar", FPair.Merkez(), Source);
  FLogger.Success(fmt::format("Manuel sync: {} satış merkezden alındı", Written));
}

void TTableSync::PushSatislarManually() {
  const std::int32_t Written = PushSatislar();
  if (Written >= 0) FLogger.Success(fmt::format("Manuel sync: {} satış merkeze gönderildi", Written));
}

}  // namespace korvel
