#include "sync/table_check.h"

#include "db/sql_literal.h"
#include "sync/repair_copy.h"
#include "sync/row_checksum.h"
#include "sync/stamp_clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <future>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace korvel {

namespace {

// A branch sale's sent state: 0 sends it again with the next pass.
constexpr const char* KSentStateColumn = "sync_durumu";

// Keys per statement that names keys: well under any packet limit.
constexpr std::size_t KKeysPerStatement = 1000;
// Suspects gathered before they are read again: memory stays small also when every row differs.
constexpr std::size_t KRecheckBatch = 20000;
// Merkez rows read at once, in chunks, while a differing chunk is compared row by row.
constexpr std::size_t KNarrowPageChunks = 5;
constexpr const char* KChangeTime = "guncelleme_tarihi";
// How much a chunk's width may change from one batch of chunks to the next.
constexpr double KWidthStep = 16;
// Pieces a differing chunk of too many rows is cut into.
constexpr std::uint64_t KPieces = 16;
constexpr const char* KStopped = "durdurma isteğiyle kesildi";
// The change time in microseconds, read alike in any time zone (the column has none); NULL as
// the oldest.
constexpr const char* KChangeMicros =
    "IFNULL(TIMESTAMPDIFF(MICROSECOND, '1970-01-01', `guncelleme_tarihi`), -9000000000000000000)";

std::string PrimaryKeySql(const std::string& ATable, const TDbConnection& AConnection) {
  std::string Sql =
      "SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() AND "
      "CONSTRAINT_NAME = 'PRIMARY' AND TABLE_NAME = ";
  AppendSqlLiteral(Sql, TDbFieldKind::fkText, ATable, AConnection);
  return Sql + " ORDER BY ORDINAL_POSITION";
}

std::vector<std::string> FirstColumn(TDbConnection& AConnection, const std::string& ASql) {
  std::vector<std::string> Values;
  for (TDbResult Result = AConnection.Open(ASql, TResultMode::rmBuffered); !Result.Eof(); Result.Next())
    Values.push_back(Result.AsString(0));
  return Values;
}

}  // namespace

void TKeyList::Add(const std::string& AKey) {
  ++Count;
  if (First.size() < KShown) First.push_back(AKey);
}

// A range's rows and the XOR of their checksums, as a server sums them up.
struct TTableCheck::TRowSum {
  std::int64_t Rows = 0;
  std::string Bits;
  bool operator==(const TRowSum&) const = default;
};

// The rows after After (none: from the first key) up to and including UpTo (none: to the last
// key, on Merkez too).
struct TTableCheck::TChunk {
  std::optional<std::string> After;
  std::optional<std::string> UpTo;
  std::vector<std::string> Keys;  // Local's, in order, when only Local's keys are compared
  std::uint64_t First = 0;        // cut by arithmetic: its keys' offsets from the lowest key
  std::uint64_t Last = 0;
};

struct TTableCheck::TBothSums {
  TRowSum Local;
  TRowSum Merkez;
};

TTableCheck::TTableCheck(TDbConnection& ALocal, TDbConnection& AMerkez, TTableScope AScope,
                         std::chrono::milliseconds ALocalOffset, const TCheckOptions& AOptions,
                         std::vector<TSides> AExtraLanes)
    : FLocal(ALocal),
      FMerkez(AMerkez),
      FScope(std::move(AScope)),
      FLocalOffset(ALocalOffset),
      FOptions(AOptions),
      FExtraLanes(std::move(AExtraLanes)) {}

TTableReport TTableCheck::Run() {
  const auto Start = std::chrono::steady_clock::now();
  FReport = {};
  FReport.Table = FScope.Table;
  try {
    Describe();
    Compare();
  } catch (const std::exception& AError) {
    FReport.Failure = AError.what();
  }
  FReport.Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
  return FReport;
}

void TTableCheck::Describe() {
  const std::string Table = QuoteIdentifier(FScope.Table);
  const TDbResult Columns = FLocal.Open("SELECT * FROM " + Table + " LIMIT 0", TResultMode::rmBuffered);
  FMerkez.Open("SELECT * FROM " + Table + " LIMIT 0", TResultMode::rmBuffered);  // there at all?

  const std::vector<std::string> LocalKey = FirstColumn(FLocal, PrimaryKeySql(FScope.Table, FLocal));
  const std::vector<std::string> MerkezKey = FirstColumn(FMerkez, PrimaryKeySql(FScope.Table, FMerkez));
  if (LocalKey.empty() || MerkezKey.empty())
    throw std::runtime_error(fmt::format("{} tablosunun {} birincil anahtarı yok", FScope.Table,
                                         LocalKey.empty() ? "Local'de" : "Merkez'de"));
  if (LocalKey.size() > 1 || LocalKey != MerkezKey)
    throw std::runtime_error(
        fmt::format("{} tablosunun birincil anahtarı tek ve iki tarafta aynı bir sütun değil", FScope.Table));
  FKeyName = LocalKey.front();
  FKey = QuoteIdentifier(FKeyName);

  for (const TDbField& Field : Columns.Fields()) {
    if (SameColumnName(Field.Name, FKeyName)) FKeyKind = Field.Kind;
    if (SameColumnName(Field.Name, KChangeTime)) FHasChangeTime = true;
  }
  FRowHash = RowChecksumSql(DescribeChecksumColumns(Columns.Fields(), FLocal, FMerkez, FScope.Table, FScope.Ignored),
                            HasCrc32c(FLocal) && HasCrc32c(FMerkez));
}

std::string TTableCheck::KeyList(const std::vector<std::string>& AKeys, const TDbConnection& AConnection) const {
  std::string List;
  for (const std::string& Key : AKeys) {
    if (!List.empty()) List += ',';
    AppendSqlLiteral(List, FKeyKind, Key, AConnection);
  }
  return List;
}

TTableCheck::TChunk TTableCheck::ReadLocalChunk(const std::string* AAfter) {
  TChunk Chunk;
  std::string Sql = "SELECT " + FKey + " FROM " + QuoteIdentifier(FScope.Table);
  if (AAfter) {
    Chunk.After = *AAfter;
    Sql += " WHERE " + FKey + " > ";
    AppendSqlLiteral(Sql, FKeyKind, *AAfter, FLocal);
  }
  Sql += " ORDER BY " + FKey;
  if (!FScope.LocalKeysOnly) {
    // Only the chunk's last key crosses the network; none: the chunk reaches to the end.
    Sql += " LIMIT 1 OFFSET " + std::to_string(FOptions.ChunkRows - 1);
    const TDbResult Result = FLocal.Open(Sql, TResultMode::rmBuffered);
    if (!Result.Eof()) Chunk.UpTo = Result.AsString(0);
    return Chunk;
  }
  Sql += " LIMIT " + std::to_string(FOptions.ChunkRows);
  for (TDbResult Result = FLocal.Open(Sql, TResultMode::rmBuffered); !Result.Eof(); Result.Next())
    Chunk.Keys.push_back(Result.AsString(0));
  // A full chunk may have more rows after it; the last one reaches to the end of the key range.
  if (Chunk.Keys.size() == std::size_t(FOptions.ChunkRows)) Chunk.UpTo = Chunk.Keys.back();
  return Chunk;
}

std::string TTableCheck::Condition(const TChunk& AChunk, const TDbConnection& AConnection) const {
  if (FScope.LocalKeysOnly) return FKey + " IN (" + KeyList(AChunk.Keys, AConnection) + ")";
  std::string Condition = "TRUE";
  if (AChunk.After) {
    Condition += " AND " + FKey + " > ";
    AppendSqlLiteral(Condition, FKeyKind, *AChunk.After, AConnection);
  }
  if (AChunk.UpTo) {
    Condition += " AND " + FKey + " <= ";
    AppendSqlLiteral(Condition, FKeyKind, *AChunk.UpTo, AConnection);
  }
  return Condition;
}

TTableCheck::TRowSum TTableCheck::Sum(TDbConnection& AConnection, const TChunk& AChunk) {
  TRowSum Total;
  if (FScope.LocalKeysOnly && AChunk.Keys.empty()) return Total;
  // Each row's 64-bit checksum, summed up by XOR: a change cancels out only by chance.
  const std::string Sql = "SELECT COUNT(*), BIT_XOR(" + FRowHash + ") FROM " + QuoteIdentifier(FScope.Table) +
                          " WHERE " + Condition(AChunk, AConnection);
  TDbResult Result = AConnection.Open(Sql, TResultMode::rmBuffered);
  Total.Rows = Result.AsInteger(0);
  Total.Bits = Result.AsString(1);
  return Total;
}

std::vector<TTableCheck::TBothSums> TTableCheck::SumAll(const std::vector<TChunk>& AChunks) {
  // The lanes sum up as many chunks at a time, each on both servers at once: the sums are the
  // servers' CPU work, which one connection leaves mostly idle.
  std::vector<TSides> Lanes{{&FLocal, &FMerkez}};
  Lanes.insert(Lanes.end(), FExtraLanes.begin(), FExtraLanes.end());
  std::vector<TBothSums> Sums;
  for (std::size_t First = 0; First < AChunks.size(); First += Lanes.size()) {
    const std::size_t Count = std::min(Lanes.size(), AChunks.size() - First);
    std::vector<std::future<TRowSum>> Pending;
    for (std::size_t I = 0; I < Count; ++I)
      for (TDbConnection* Side : {Lanes[I].Local, Lanes[I].Merkez})
        Pending.push_back(
            std::async(std::launch::async, [this, Side, &Chunk = AChunks[First + I]] { return Sum(*Side, Chunk); }));
    for (std::size_t I = 0; I < Count; ++I) {
      TBothSums Both;
      Both.Local = Pending[2 * I].get();
      Both.Merkez = Pending[2 * I + 1].get();
      Sums.push_back(Both);
    }
  }
  return Sums;
}

void TTableCheck::Compare() {
  if (FKeyKind == TDbFieldKind::fkInteger && !FScope.LocalKeysOnly) {
    if (const auto Span = ReadKeySpan()) {
      if (Span->Lowest) CompareBySpan(*Span);
      Recheck();
      return;
    }
  }
  // Chunks of Local's keys, each found by Local; everything that follows a differing sum goes
  // over the first lane alone.
  std::optional<std::string> After;
  for (bool Last = false; !Last;) {
    if (Stopped()) throw std::runtime_error(KStopped);
    std::vector<TChunk> Batch;
    while (!Last && Batch.size() < 1 + FExtraLanes.size()) {
      Batch.push_back(ReadLocalChunk(After ? &*After : nullptr));
      After = Batch.back().UpTo;
      Last = !After;
    }
    const std::vector<TBothSums> Sums = SumAll(Batch);
    for (std::size_t I = 0; I < Batch.size(); ++I) Counted(Batch[I], Sums[I]);
  }
  Recheck();
}

void TTableCheck::Counted(const TChunk& AChunk, const TBothSums& ASums) {
  FReport.LocalRows += ASums.Local.Rows;
  FReport.MerkezRows += ASums.Merkez.Rows;
  if (!(ASums.Local == ASums.Merkez)) Narrow(AChunk);
  if (FSuspects.size() >= KRecheckBatch) Recheck();
}

std::optional<TTableCheck::TKeySpan> TTableCheck::ReadKeySpan() {
  TKeySpan Span;
  Span.Highest = std::numeric_limits<std::int64_t>::min();
  const std::string Sql = "SELECT MIN(" + FKey + "), MAX(" + FKey + ") FROM " + QuoteIdentifier(FScope.Table);
  for (TDbConnection* Side : {&FLocal, &FMerkez}) {
    const TDbResult Result = Side->Open(Sql, TResultMode::rmBuffered);
    if (Result.IsNull(0)) continue;  // no rows
    std::int64_t Lowest = 0, Highest = 0;
    const std::string_view Low = Result.Value(0), High = Result.Value(1);
    // An unsigned key past the signed range: cut by Local's keys instead.
    if (std::from_chars(Low.data(), Low.data() + Low.size(), Lowest).ec != std::errc{} ||
        std::from_chars(High.data(), High.data() + High.size(), Highest).ec != std::errc{})
      return std::nullopt;
    Span.Lowest = Span.Lowest ? std::min(*Span.Lowest, Lowest) : Lowest;
    Span.Highest = std::max(Span.Highest, Highest);
  }
  return Span;
}

void TTableCheck::CompareBySpan(const TKeySpan& ASpan) {
  // Keys are offsets from the lowest key, so that no arithmetic leaves 64 bits.
  const std::uint64_t Lowest = std::uint64_t(*ASpan.Lowest);
  const std::uint64_t End = std::uint64_t(ASpan.Highest) - Lowest;
  FKeyAt = [Lowest](std::uint64_t AOffset) { return std::to_string(std::int64_t(Lowest + AOffset)); };
  // The key range is cut by arithmetic, without reading a key: each chunk about ChunkRows rows
  // wide as the keys summed last were spread, so gaps and dense runs of keys cost alike.
  const double Target = double(FOptions.ChunkRows);
  std::uint64_t Width = std::uint64_t(FOptions.ChunkRows);
  std::uint64_t Next = 0;
  for (bool Last = false; !Last;) {
    if (Stopped()) throw std::runtime_error(KStopped);
    std::vector<TChunk> Batch;
    double Keys = 0;
    while (!Last && Batch.size() < 1 + FExtraLanes.size()) {
      const std::uint64_t Final = End - Next <= Width - 1 ? End : Next + Width - 1;
      Last = Final == End;
      // The first and the last chunk reach past the keys seen now: rows added meanwhile.
      Batch.push_back(Piece(Next, Final, Next == 0, Last));
      Keys += double(Final - Next) + 1;
      Next = Final + 1;
    }
    const std::vector<TBothSums> Sums = SumAll(Batch);
    double Rows = 0;
    for (std::size_t I = 0; I < Batch.size(); ++I) {
      Rows += double(std::max(Sums[I].Local.Rows, Sums[I].Merkez.Rows));
      NarrowSpan(Batch[I], Sums[I]);
    }
    const double Wanted = Rows > 0 ? Target * Keys / Rows : double(Width) * KWidthStep;
    Width = std::uint64_t(
        std::clamp(Wanted, std::max(1.0, double(Width) / KWidthStep), std::min(double(Width) * KWidthStep, 0x1p62)));
  }
}

TTableCheck::TChunk TTableCheck::Piece(std::uint64_t AFirst, std::uint64_t ALast, bool AFromStart, bool AToEnd) const {
  TChunk Chunk;
  Chunk.First = AFirst;
  Chunk.Last = ALast;
  if (!AFromStart) Chunk.After = FKeyAt(AFirst - 1);
  if (!AToEnd) Chunk.UpTo = FKeyAt(ALast);
  return Chunk;
}

void TTableCheck::NarrowSpan(const TChunk& AChunk, const TBothSums& ASums) {
  const std::int64_t Rows = std::max(ASums.Local.Rows, ASums.Merkez.Rows);
  if (ASums.Local == ASums.Merkez || Rows <= FOptions.ChunkRows || AChunk.First == AChunk.Last) {
    Counted(AChunk, ASums);
    return;
  }
  // A differing chunk of more rows than a chunk should hold (a dense run of keys after a gap) is
  // cut into pieces summed again, so that only a piece of ChunkRows rows is read row by row.
  std::vector<TChunk> Pieces;
  const std::uint64_t Step = (AChunk.Last - AChunk.First) / KPieces + 1;
  for (std::uint64_t First = AChunk.First; First <= AChunk.Last;) {
    const std::uint64_t Final = AChunk.Last - First <= Step - 1 ? AChunk.Last : First + Step - 1;
    Pieces.push_back(Piece(First, Final, First == AChunk.First && !AChunk.After, Final == AChunk.Last && !AChunk.UpTo));
    if (Final == AChunk.Last) break;
    First = Final + 1;
  }
  const std::vector<TBothSums> Sums = SumAll(Pieces);
  for (std::size_t I = 0; I < Pieces.size(); ++I) NarrowSpan(Pieces[I], Sums[I]);
}

void TTableCheck::Narrow(const TChunk& AChunk) {
  struct TLocalRow {
    std::string Hash;
    bool OnMerkez = false;
  };
  std::unordered_map<std::string, TLocalRow> Local;
  std::vector<std::string> LocalKeys;  // in key order
  const std::string Table = QuoteIdentifier(FScope.Table);
  // Local's rows are read while Merkez reads its first page: both servers work at once.
  const std::string LocalSql =
      "SELECT " + FKey + ", " + FRowHash + " FROM " + Table + " WHERE " + Condition(AChunk, FLocal);
  std::future<void> LocalRead = std::async(std::launch::async, [&] {
    for (TDbResult Result = FLocal.Open(LocalSql, TResultMode::rmBuffered); !Result.Eof(); Result.Next()) {
      LocalKeys.push_back(Result.AsString(0));
      Local.emplace(LocalKeys.back(), TLocalRow{Result.AsString(1)});
    }
  });
  // In pages by key: a chunk of Local may stand for many rows of Merkez (Local's table empty, say),
  // whose suspects are read again between the pages, so memory stays bounded.
  const std::string Head =
      "SELECT " + FKey + ", " + FRowHash + " FROM " + Table + " WHERE " + Condition(AChunk, FMerkez);
  const std::size_t Page = KNarrowPageChunks * std::size_t(FOptions.ChunkRows);
  std::optional<std::string> After;
  for (;;) {
    std::string Sql = Head;
    if (After) {
      Sql += " AND " + FKey + " > ";
      AppendSqlLiteral(Sql, FKeyKind, *After, FMerkez);
    }
    Sql += " ORDER BY " + FKey + " LIMIT " + std::to_string(Page);
    std::size_t Rows = 0;
    TDbResult Result = FMerkez.Open(Sql, TResultMode::rmBuffered);
    if (LocalRead.valid()) LocalRead.get();
    for (; !Result.Eof(); Result.Next(), ++Rows) {
      After = Result.AsString(0);
      const auto Found = Local.find(*After);
      if (Found == Local.end()) {
        Suspect(*After);
        continue;
      }
      Found->second.OnMerkez = true;
      if (Result.Value(1) != Found->second.Hash) Suspect(*After);
    }
    if (Rows < Page) break;
    if (FSuspects.size() >= KRecheckBatch) Recheck();
  }
  for (const std::string& Key : LocalKeys)
    if (!Local.at(Key).OnMerkez) Suspect(Key);
}

void TTableCheck::Suspect(const std::string& AKey) {
  FSuspects.push_back(AKey);
  FLastSuspect = std::chrono::steady_clock::now();
}

TTableCheck::TRowHashes TTableCheck::ReadByKeys(TDbConnection& AConnection, const std::vector<std::string>& AKeys,
                                                const std::string& AValue) {
  TRowHashes Rows;
  const std::string& Value = AValue.empty() ? FRowHash : AValue;
  for (std::size_t First = 0; First < AKeys.size(); First += KKeysPerStatement) {
    const std::vector<std::string> Part(
        AKeys.begin() + std::ptrdiff_t(First),
        AKeys.begin() + std::ptrdiff_t(std::min(AKeys.size(), First + KKeysPerStatement)));
    const std::string Sql = "SELECT " + FKey + ", " + Value + " FROM " + QuoteIdentifier(FScope.Table) + " WHERE " +
                            FKey + " IN (" + KeyList(Part, AConnection) + ")";
    for (TDbResult Result = AConnection.Open(Sql, TResultMode::rmBuffered); !Result.Eof(); Result.Next())
      Rows.emplace_back(Result.AsString(0), Result.AsString(1));
  }
  return Rows;
}

struct TTableCheck::TBothSides {
  std::unordered_map<std::string, std::string> Local;
  std::unordered_map<std::string, std::string> Merkez;
  // The value of AKey on both sides, when both hold it.
  std::optional<std::pair<std::string, std::string>> Of(const std::string& AKey) const {
    const auto OnLocal = Local.find(AKey);
    const auto OnMerkez = Merkez.find(AKey);
    if (OnLocal == Local.end() || OnMerkez == Merkez.end()) return std::nullopt;
    return std::make_pair(OnLocal->second, OnMerkez->second);
  }
};

TTableCheck::TBothSides TTableCheck::ReadBoth(const std::vector<std::string>& AKeys, const std::string& AValue) {
  TBothSides Sides;
  for (auto& Row : ReadByKeys(FLocal, AKeys, AValue)) Sides.Local.emplace(std::move(Row.first), std::move(Row.second));
  for (auto& Row : ReadByKeys(FMerkez, AKeys, AValue))
    Sides.Merkez.emplace(std::move(Row.first), std::move(Row.second));
  return Sides;
}

void TTableCheck::Recheck() {
  if (FSuspects.empty()) return;
  // The newest suspect, too, has had the pause to settle (a sale just written at the till and
  // not yet sent, a product the sync is about to bring).
  const auto Settled = FLastSuspect + FOptions.RecheckPause;
  const auto Now = std::chrono::steady_clock::now();
  if (Settled > Now) {
    const auto Wait = std::chrono::ceil<std::chrono::milliseconds>(Settled - Now);
    if (FOptions.Pause)
      FOptions.Pause(Wait);
    else
      std::this_thread::sleep_for(Wait);
  }
  const TBothSides Sides = ReadBoth(FSuspects, {});
  std::vector<std::string> Differing;
  for (const std::string& Key : FSuspects) {
    if (const auto Both = Sides.Of(Key)) {
      if (Both->first != Both->second) Differing.push_back(Key);
    } else if (Sides.Local.contains(Key)) {
      FReport.OnlyLocal.Add(Key);
    } else if (Sides.Merkez.contains(Key) && !FScope.LocalKeysOnly) {
      FReport.OnlyMerkez.Add(Key);
    }
  }
  FSuspects.clear();
  if (FOptions.Repair && !Differing.empty()) {
    Repair(Differing);
  } else {
    for (const std::string& Key : Differing) FReport.Differs.Add(Key);
  }
}

void TTableCheck::Repair(const std::vector<std::string>& AKeys) {
  std::vector<std::string> ToLocal, ToMerkez;
  if (FScope.Mode == TSyncMode::smToMerkez) {
    ToMerkez = AKeys;
  } else if (FScope.Mode == TSyncMode::smBoth && FHasChangeTime) {
    // The newer row wins, its change time moved onto Merkez's clock; a tie goes to Merkez's.
    const TBothSides Times = ReadBoth(AKeys, KChangeMicros);
    // Change times are whole seconds: so is the offset, else a tie would go by the measuring noise.
    const std::int64_t Offset =
        std::chrono::microseconds(std::chrono::round<std::chrono::seconds>(FLocalOffset)).count();
    for (const std::string& Key : AKeys) {
      // A row gone from one side since the recheck is left alone (and still counted as differing).
      const auto Both = Times.Of(Key);
      if (!Both) {
        FReport.Differs.Add(Key);
        continue;
      }
      const bool LocalNewer = std::stoll(Both->first) - Offset > std::stoll(Both->second);
      (LocalNewer ? ToMerkez : ToLocal).push_back(Key);
    }
  } else {
    ToLocal = AKeys;
  }
  const TStopPredicate Stop = [this] { return Stopped(); };
  // Both ways, the copy's own rule guards against a till's edit made since the decision; one way,
  // the table's direction decides alone.
  std::optional<TCopyRule> IntoLocal, IntoMerkez;
  if (FScope.Mode == TSyncMode::smBoth) {
    IntoLocal = TCopyRule::IntoLocal(FLocalOffset);
    IntoMerkez = TCopyRule::IntoMerkez(FLocalOffset);
  }
  // A sale the branch has not sent yet is never replaced, whatever the direction: as in a pull.
  if (FScope.LocalKeysOnly) {
    if (!IntoLocal) IntoLocal = TCopyRule::IntoLocal(FLocalOffset);
    IntoLocal->KeepUnsent(KSentStateColumn);
  }
  CopyRowsByKey(FMerkez, FLocal, FScope.Table, FKeyName, FKeyKind, ToLocal, Stop, IntoLocal ? &*IntoLocal : nullptr);
  if (FScope.LocalKeysOnly && !ToMerkez.empty()) {
    // A branch's sale is never written over Merkez's row of the same id, which may be another
    // branch's: it is marked unsent, and the next pass sends it with the push's own guards.
    FLocal.Execute(fmt::format("UPDATE {} SET {} = 0 WHERE {} IN {}", QuoteIdentifier(FScope.Table), KSentStateColumn,
                               FKey, "(" + KeyList(ToMerkez, FLocal) + ")"));
  } else if (!ToMerkez.empty()) {
    CopyRowsByKey(FLocal, FMerkez, FScope.Table, FKeyName, FKeyKind, ToMerkez, Stop,
                  IntoMerkez ? &*IntoMerkez : nullptr);
    // A row written to Merkez is a change there, so that every other branch's next pass takes it.
    if (!IntoMerkez && FHasChangeTime)
      FMerkez.Execute(fmt::format("UPDATE {} SET {} = {} WHERE {} IN {}", QuoteIdentifier(FScope.Table),
                                  TCopyRule::KStampColumn, KStampNowSql, FKey, "(" + KeyList(ToMerkez, FMerkez) + ")"));
  }

  // Counted as repaired only what now holds the same on both sides.
  std::vector<std::string> Copied = ToLocal;
  Copied.insert(Copied.end(), ToMerkez.begin(), ToMerkez.end());
  const TBothSides Written = ReadBoth(Copied, {});
  const auto Count = [&](const std::vector<std::string>& ACopiedKeys, std::int64_t& ACopied) {
    for (const std::string& Key : ACopiedKeys) {
      const auto Both = Written.Of(Key);
      if (Both && Both->first == Both->second)
        ++ACopied;
      else
        FReport.Differs.Add(Key);
    }
  };
  Count(ToLocal, FReport.CopiedToLocal);
  Count(ToMerkez, FReport.CopiedToMerkez);
}

}  // namespace korvel
