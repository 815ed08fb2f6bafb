#include "sync/table_sync.h"

#include "config/config_manager.h"
#include "db/db_params.h"
#include "db/sql_literal.h"
#include "logging/logger.h"
#include "sync/db_pair.h"
#include "sync/overlap_rows.h"
#include "sync/row_digest.h"
#include "sync/sent_sales.h"
#include "sync/stamp_clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <map>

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

constexpr const char* KUnsentSalesWhere = " FROM satislar WHERE sync_durumu IS NULL OR sync_durumu = 0";
// Ids per statement that names them: well under any packet limit.
constexpr std::size_t KIdChunk = 1000;
// Ids an Error line names at most; the rest are counted.
constexpr std::size_t KShownIds = 20;
constexpr const char* KSentState = "sync_durumu";
// A window that reaches back less than this past the last pass's reading sends its few rows again:
// cheaper than comparing them first. Beyond it (an account without PROCESS, a long transaction)
// the rows already there are compared by checksum.
constexpr std::chrono::seconds KComparedReach{30};

// "id IN (1,2,...)" for AIds[AFirst, ALast).
std::string IdList(const std::vector<std::string>& AIds, std::size_t AFirst, std::size_t ALast,
                   TDbConnection& AConnection) {
  std::string Sql = "id IN (";
  for (std::size_t I = AFirst; I < ALast; ++I) {
    if (I > AFirst) Sql += ',';
    AppendSqlLiteral(Sql, TDbFieldKind::fkInteger, AIds[I], AConnection);
  }
  return Sql + ')';
}

// "1, 2, 3 ve 40 satış daha"
std::string ShownIds(const std::vector<std::string>& AIds) {
  std::string Text;
  for (std::size_t I = 0; I < AIds.size() && I < KShownIds; ++I) Text += (I > 0 ? ", " : "") + AIds[I];
  if (AIds.size() > KShownIds) Text += fmt::format(" ve {} satış daha", AIds.size() - KShownIds);
  return Text;
}

bool Pulls(TSyncMode AMode) { return AMode == TSyncMode::smFromMerkez || AMode == TSyncMode::smBoth; }
bool Pushes(TSyncMode AMode) { return AMode == TSyncMode::smToMerkez || AMode == TSyncMode::smBoth; }

// ">=": a row changed in the same second as the selection's bound is still selected; the
// replacing statements make the repeated boundary rows harmless.
const TSyncDirection KUrunlerPull{"SELECT 1 FROM urunler LIMIT 1",
                                  "SELECT * FROM urunler WHERE guncelleme_tarihi >= :lastSync",
                                  "SELECT * FROM urunler",
                                  "urunler",
                                  "Local tablo bos, tum veriler aliniyor...",
                                  "Ürünler alındı: {} kayıt"};
const TSyncDirection KUrunlerPush{"SELECT 1 FROM urunler LIMIT 1",
                                  "SELECT * FROM urunler WHERE guncelleme_tarihi >= :lastSync",
                                  "SELECT * FROM urunler",
                                  "urunler",
                                  "Merkez tablo bos, tum veriler gonderiliyor...",
                                  "Ürünler gönderildi: {} kayıt"};
const TSyncDirection KSatislarPull{"SELECT 1 FROM satislar LIMIT 1",
                                   "SELECT * FROM satislar WHERE guncelleme_tarihi >= :lastSync",
                                   "SELECT * FROM satislar",
                                   "satislar",
                                   "Local satislar tablosu bos, tum veriler aliniyor...",
                                   "Satışlar alındı: {} kayıt"};
}  // namespace

TTableSync::TTableSync(TDbPair& APair, TLogger& ALogger, TStopPredicate AStopRequested, std::string ASentSalesPath)
    : FPair(APair),
      FLogger(ALogger),
      FStopRequested(std::move(AStopRequested)),
      FSentSalesPath(std::move(ASentSalesPath)) {}

TTableSync::~TTableSync() = default;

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

std::int32_t TTableSync::CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbConnection& ASourceConn,
                                  TDbResult& ASource, const TCopyRule& ARule) {
  TRowCopy Copy(ATarget, ATable, ASource, FStopRequested);
  Copy.Apply(ARule);
  return RunCopy(Copy, ATarget, ASourceConn, ASource);
}

void TTableSync::SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource, TDbConnection& ADestination,
                               TDateTime ALastSync, TDateTime ABound, std::optional<TDateTime> ASeenUntil,
                               const TCopyRule& ARule) {
  // Only whether the table is empty matters; counting its rows would read all of them.
  bool Empty = true;
  {
    TDbResult Probe = ADestination.Open(ADirection.ProbeSql, TResultMode::rmBuffered);
    Empty = Probe.IsEmpty();
  }
  if (Empty) FLogger.Info(ADirection.EmptyLine);
  const bool Incremental = !IsZeroDateTime(ALastSync) && !Empty;
  if (Incremental) FPair.CheckChangeIndex(ASource, ADirection.Table);
  std::int32_t Written = 0;
  TDateTime From = ABound;
  // Change times have whole seconds: a row stamped in the second of the last pass's clock reading
  // may have been copied by that pass, so it is compared too.
  const std::optional<TDateTime> SeenUntil =
      ASeenUntil ? std::optional(std::chrono::ceil<std::chrono::seconds>(*ASeenUntil)) : std::nullopt;
  if (Incremental && SeenUntil && *SeenUntil - ABound >= KComparedReach) {
    // The part of the window the last pass selected too goes row by row only where it differs.
    TOverlapRows Overlap(ASource, ADestination, ADirection.Table, ARule, ABound, *SeenUntil);
    if (Overlap.Comparable()) {
      const std::vector<std::string> Keys = Overlap.DifferingKeys(FStopRequested);
      for (std::size_t First = 0; First < Keys.size() && !StopRequested(); First += KIdChunk) {
        TDbResult Rows = ASource.Open(Overlap.RowsSql(Keys, First, std::min(Keys.size(), First + KIdChunk)));
        Written += CopyRows(ADestination, ADirection.Table, ASource, Rows, ARule);
      }
      if (StopRequested()) return;
      From = *SeenUntil;
    }
  }
  const std::string Sql =
      Incremental ? BindParams(ADirection.ChangedSql, {{"lastSync", From}}) : std::string(ADirection.AllSql);
  TDbResult Source = ASource.Open(Sql);
  TRowCopy Copy(ADestination, ADirection.Table, Source, FStopRequested);
  Copy.Apply(ARule);
  Written += RunCopy(Copy, ADestination, ASource, Source);
  FLogger.Success(fmt::format(fmt::runtime(ADirection.DoneLine), Written));
}

void TTableSync::SyncUrunler(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds,
                             const TPassClocks& AClocks) {
  if (AMode == TSyncMode::smDisabled) return;
  FLogger.Info("Ürünler sync başlıyor...");
  const auto Offset = AClocks.LocalOffset();
  if (Pulls(AMode))
    SyncDirection(KUrunlerPull, FPair.Merkez(), FPair.Local(), ALastSync, ABounds.Merkez, ABounds.MerkezSeenUntil,
                  TCopyRule::IntoLocal(Offset));
  if (StopRequested()) return;
  if (Pushes(AMode))
    SyncDirection(KUrunlerPush, FPair.Local(), FPair.Merkez(), ALastSync, ABounds.Local, ABounds.LocalSeenUntil,
                  TCopyRule::IntoMerkez(Offset));
}

void TTableSync::SyncSatislar(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds,
                              const TPassClocks& AClocks) {
  if (AMode == TSyncMode::smDisabled) return;
  FLogger.Info("Satışlar sync başlıyor...");
  const auto Offset = AClocks.LocalOffset();
  // A pull never replaces a sale the branch has not sent yet (a correction at the till), and one
  // that returns to the branch that sent it stays sent there.
  if (Pulls(AMode))
    SyncDirection(KSatislarPull, FPair.Merkez(), FPair.Local(), ALastSync, ABounds.Merkez, ABounds.MerkezSeenUntil,
                  TCopyRule::IntoLocal(Offset).KeepUnsent(KSentState));
  if (StopRequested()) return;
  if (Pushes(AMode)) {
    const std::int32_t Written = PushSatislar(Offset);
    if (Written >= 0) FLogger.Success(fmt::format("Satışlar gönderildi: {} kayıt", Written));
  }
}

TSentSales& TTableSync::SentSales(TDbConnection& ALocal) {
  const std::string Merkez = DbConfigToText(FPair.Merkez().Config());
  if (FSentSales && FSentSales->Merkez() == Merkez) return *FSentSales;
  auto Memory = std::make_unique<TSentSales>(FSentSalesPath, Merkez);
  bool Loaded = false;
  try {
    Loaded = Memory->Load();
  } catch (const std::exception& E) {
    FLogger.Warning(std::string("Gönderilen satışlar dosyası bozuk, yeniden kuruluyor: ") + E.what());
  }
  if (!Loaded) {
    // The sales this branch marked sent are the ones it wrote to Merkez before it kept the file.
    TDbResult Sent = ALocal.Open("SELECT id FROM satislar WHERE sync_durumu = 1 ORDER BY id");
    for (; !Sent.Eof(); Sent.Next()) Memory->Add(Sent.AsInteger(0));
    Memory->Save();
  }
  FSentSales = std::move(Memory);
  return *FSentSales;
}

std::set<std::string> TTableSync::ExistingSales(TDbConnection& AConnection, const std::vector<std::string>& AIds) {
  std::set<std::string> Existing;
  for (std::size_t First = 0; First < AIds.size(); First += KIdChunk) {
    TDbResult Rows = AConnection.Open(
        "SELECT id FROM satislar WHERE " + IdList(AIds, First, std::min(AIds.size(), First + KIdChunk), AConnection),
        TResultMode::rmBuffered);
    for (; !Rows.Eof(); Rows.Next()) Existing.insert(Rows.AsString(0));
  }
  return Existing;
}

std::vector<std::pair<std::string, std::string>> TTableSync::SalesDigests(TDbConnection& AConnection,
                                                                          const std::string& ADigestSql,
                                                                          const std::vector<std::string>& AIds) {
  std::vector<std::pair<std::string, std::string>> Digests;
  for (std::size_t First = 0; First < AIds.size(); First += KIdChunk) {
    TDbResult Rows = AConnection.Open("SELECT id, " + ADigestSql + " FROM satislar WHERE " +
                                          IdList(AIds, First, std::min(AIds.size(), First + KIdChunk), AConnection),
                                      TResultMode::rmBuffered);
    for (; !Rows.Eof(); Rows.Next()) Digests.emplace_back(Rows.AsString(0), Rows.AsString(1));
  }
  return Digests;
}

std::set<std::string> TTableSync::DifferingColumns(TDbConnection& ALocal, const std::vector<TDbField>& AColumns,
                                                   const std::vector<std::string>& AIds) {
  const std::size_t Shown = std::min(AIds.size(), KShownIds);
  std::string Sql = "SELECT id";
  for (const TDbField& Column : AColumns) Sql += ", " + ValueSql(Column);
  Sql += " FROM satislar WHERE ";
  auto Read = [&](TDbConnection& AConnection) {
    std::map<std::string, std::vector<std::string>> Rows;
    TDbResult Result = AConnection.Open(Sql + IdList(AIds, 0, Shown, AConnection), TResultMode::rmBuffered);
    for (; !Result.Eof(); Result.Next()) {
      std::vector<std::string>& Values = Rows[Result.AsString(0)];
      for (std::size_t I = 1; I < Result.FieldCount(); ++I) Values.push_back(Result.AsString(I));
    }
    return Rows;
  };
  const auto Here = Read(ALocal);
  const auto There = Read(FPair.Merkez());
  std::set<std::string> Columns;
  for (const auto& [Id, Values] : Here) {
    const auto It = There.find(Id);
    for (std::size_t I = 0; I < Values.size(); ++I)
      if (It == There.end() || It->second[I] != Values[I]) Columns.insert(AColumns[I].Name);
  }
  return Columns;
}

void TTableSync::MarkSent(TDbConnection& ABranch, const std::string& ADigestSql,
                          const std::vector<std::pair<std::string, std::string>>& AHeld) {
  for (std::size_t First = 0; First < AHeld.size(); First += KIdChunk) {
    const std::size_t Last = std::min(AHeld.size(), First + KIdChunk);
    std::string Sql = "UPDATE satislar SET sync_durumu = 1 WHERE id IN (";
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, TDbFieldKind::fkInteger, AHeld[I].first, ABranch);
    }
    Sql += ") AND " + ADigestSql + " IN (";
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, TDbFieldKind::fkText, AHeld[I].second, ABranch);
    }
    Sql += ')';
    ABranch.Execute(Sql);
  }
}

void TTableSync::ReportUnsent(TDbConnection& ABranch, const std::vector<TDbField>& ACompared,
                              const std::vector<std::string>& ATaken, const std::vector<std::string>& ADifferent) {
  std::string Text = "Satışlar Merkez'e yazılamadı, gönderilmemiş kaldı:";
  if (!ATaken.empty())
    Text +=
        " Merkez'de aynı numarayla başka bir satış var (id " + ShownIds(ATaken) + ")" + (ADifferent.empty() ? "" : ";");
  if (!ADifferent.empty()) {
    std::string Columns;
    for (const std::string& Column : DifferingColumns(ABranch, ACompared, ADifferent))
      Columns += (Columns.empty() ? "" : ", ") + Column;
    Text += " Merkez gönderilen değerleri tutmuyor (sütun " + Columns + "; id " + ShownIds(ADifferent) + ")";
  }
  FLogger.Error(Text);
}

std::int32_t TTableSync::PushSatislar(std::chrono::milliseconds ALocalOffset) {
  // The unsent rows stream over a Local connection of their own: a copy that ends early cuts
  // that one instead of reading the rest. The same session then reads the branch's digests and
  // marks the rows, so both see the values alike (a TIMESTAMP in one time zone, say).
  std::unique_ptr<TDbConnection> Reader = FPair.CreateConnection("Local", FPair.Local().Config());
  Reader->Connect();
  std::vector<std::string> Unsent;
  {
    TDbResult Ids = Reader->Open(std::string("SELECT id") + KUnsentSalesWhere, TResultMode::rmBuffered);
    for (; !Ids.Eof(); Ids.Next()) Unsent.push_back(Ids.AsString(0));
  }
  if (Unsent.empty()) {
    FLogger.Info("Gönderilecek satış yok");
    return -1;
  }
  TSentSales& Memory = SentSales(*Reader);
  // Sales of another branch under one of our ids: Merkez's row is not ours to replace.
  std::set<std::string> Foreign;
  for (const std::string& Id : ExistingSales(FPair.Merkez(), Unsent))
    if (!Memory.Contains(std::stoll(Id))) Foreign.insert(Id);

  std::int32_t Written = 0;
  std::vector<TRowCopy::TWrittenKey> Sent;
  std::vector<TDbField> Compared;  // every column but the change time and the sent state
  {
    TDbResult Source = Reader->Open(std::string("SELECT *") + KUnsentSalesWhere);
    for (const TDbField& Field : Source.Fields())
      if (Field.Name != KSentState && Field.Name != TCopyRule::KStampColumn) Compared.push_back(Field);
    TRowCopy Copy(FPair.Merkez(), "satislar", Source, FStopRequested);
    // Ties go to the branch: an unsent sale is a change Merkez has not seen yet.
    Copy.Apply(
        TCopyRule::IntoMerkez(ALocalOffset)
            .IgnoreColumn(KSentState)
            .SourceWinsTies()
            .ReplaceOnly([&Memory](std::string_view AId) { return Memory.Contains(std::stoll(std::string(AId))); }));
    Copy.CollectKeys("id");
    Written = RunCopy(Copy, FPair.Merkez(), *Reader, Source);
    Sent = Copy.WrittenKeys();
  }
  if (Sent.empty()) return Written;
  // A copy ended early cut the reader; after a stop no connection is opened, so the pair's own
  // Local takes over.
  TDbConnection& Branch = Reader->Connected() ? *Reader : FPair.Local();

  // A sale counts as sent only while Merkez holds what the branch holds now: a sale corrected
  // since it was read, one Merkez stores otherwise (a narrower column, another character set)
  // and another branch's sale under the same id all stay unsent.
  std::vector<std::string> SentIds;
  std::map<std::string, bool> Warned;
  for (const TRowCopy::TWrittenKey& Key : Sent) {
    SentIds.push_back(Key.Key);
    Warned[Key.Key] = Key.Warned;
  }
  const std::string Digest = RowDigestSql(Compared);
  std::map<std::string, std::string> AtMerkez;
  for (auto& [Id, Value] : SalesDigests(FPair.Merkez(), Digest, SentIds)) AtMerkez[Id] = std::move(Value);
  std::vector<std::pair<std::string, std::string>> Held;
  std::set<std::string> HeldIds;
  for (auto& [Id, Value] : SalesDigests(Branch, Digest, SentIds)) {
    const auto It = AtMerkez.find(Id);
    if (It == AtMerkez.end() || It->second != Value) continue;
    HeldIds.insert(Id);
    Held.emplace_back(Id, std::move(Value));
  }
  MarkSent(Branch, Digest, Held);

  // What Merkez holds under our ids from now on is ours: the sales it holds as sent, and those
  // this push wrote although Merkez could not keep their values (the write drew warnings).
  std::vector<std::string> Taken, Different;
  for (const std::string& Id : SentIds) {
    const std::int64_t Number = std::stoll(Id);
    if (HeldIds.contains(Id)) {
      Memory.Add(Number);
    } else if (Foreign.contains(Id) || (!Memory.Contains(Number) && !Warned[Id])) {
      Taken.push_back(Id);
    } else {
      Memory.Add(Number);
      Different.push_back(Id);
    }
  }
  Memory.Save();
  if (!Taken.empty() || !Different.empty()) ReportUnsent(Branch, Compared, Taken, Different);
  return Written;
}

// The manual copies keep the passes' rule: a newer row at the destination, or a sale the branch
// has not sent yet, is never replaced, and rows already alike are not written again.
void TTableSync::CopyUrunlerFromMerkez() {
  const auto Offset = FPair.ReadClocks().LocalOffset();
  TDbResult Source = FPair.Merkez().Open("SELECT * FROM urunler");
  const std::int32_t Written = CopyRows(FPair.Local(), "urunler", FPair.Merkez(), Source, TCopyRule::IntoLocal(Offset));
  FLogger.Success(fmt::format("Manuel sync: {} ürün merkezden alındı", Written));
}

void TTableSync::CopyUrunlerToMerkez() {
  const auto Offset = FPair.ReadClocks().LocalOffset();
  TDbResult Source = FPair.Local().Open("SELECT * FROM urunler");
  const std::int32_t Written =
      CopyRows(FPair.Merkez(), "urunler", FPair.Local(), Source, TCopyRule::IntoMerkez(Offset));
  FLogger.Success(fmt::format("Manuel sync: {} ürün merkeze gönderildi", Written));
}

void TTableSync::CopySatislarFromMerkez() {
  const auto Offset = FPair.ReadClocks().LocalOffset();
  // The seven days are reckoned on the clock the sales' times are written in, not the session's.
  TDbResult Source = FPair.Merkez().Open(
      fmt::format("SELECT * FROM satislar WHERE tarih >= DATE_SUB({}, INTERVAL 7 DAY)", KStampNowSql));
  const std::int32_t Written =
      CopyRows(FPair.Local(), "satislar", FPair.Merkez(), Source, TCopyRule::IntoLocal(Offset).KeepUnsent(KSentState));
  FLogger.Success(fmt::format("Manuel sync: {} satış merkezden alındı", Written));
}

void TTableSync::PushSatislarManually() {
  const std::int32_t Written = PushSatislar(FPair.ReadClocks().LocalOffset());
  if (Written >= 0) FLogger.Success(fmt::format("Manuel sync: {} satış merkeze gönderildi", Written));
}

}  // namespace korvel
