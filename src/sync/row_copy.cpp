#include "sync/row_copy.h"

#include "db/db_error.h"
#include "db/sql_literal.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace korvel {

namespace {

constexpr std::size_t KNoKey = std::size_t(-1);
constexpr unsigned KDeadlockCode = 1213;  // ER_LOCK_DEADLOCK
constexpr std::size_t KShownKeyLength = 80;

// The longest statement text for a server that takes packets of APacket bytes: the packet also
// carries the command byte, and some room is kept for the protocol's own bytes.
std::size_t StatementLimit(std::size_t APacket) {
  constexpr std::size_t KMargin = 4096;
  return APacket > 2 * KMargin ? APacket - KMargin : APacket / 2;
}

}  // namespace

TRowCopy::TRowCopy(TDbConnection& ATarget, std::string ATable, TDbResult& ASource, TStopPredicate AStopRequested,
                   int ABatchSize)
    : FTarget(ATarget),
      FTable(std::move(ATable)),
      FSource(ASource),
      FStopRequested(std::move(AStopRequested)),
      FBatchSize(ABatchSize < 1 ? 1 : ABatchSize) {}

TRowCopy::~TRowCopy() {
  // Run never leaves a statement in flight; this only guards against a future early exit.
  for (TLane* Lane : FInFlight) {
    try {
      Lane->Connection->ReadResult();
    } catch (...) {
    }
  }
}

void TRowCopy::SpreadOver(TConnectionOpener AOpen, int ALanes) {
  FOpenLane = std::move(AOpen);
  FWantedLanes = ALanes < 1 ? 1 : ALanes;
}

void TRowCopy::Prepare() {
  FKeyIndex = FKeyColumn.empty() ? KNoKey : FSource.FieldIndex(FKeyColumn);
  if (FRule) {
    TCopyRule::TStatementFrame Frame = FRule->Frame(FTable, FSource.Fields());
    FHead = std::move(Frame.Head);
    FTail = std::move(Frame.Tail);
    FRuleKeyIndex = Frame.KeyIndex;
  } else {
    FHead = "REPLACE INTO " + QuoteIdentifier(FTable) + " (";
    for (std::size_t I = 0; I < FSource.FieldCount(); ++I) {
      if (I > 0) FHead += ", ";
      FHead += QuoteIdentifier(FSource.Fields()[I].Name);
    }
    FHead += ") VALUES ";
    FTail.clear();
  }
  FStatementLimit = StatementLimit(FTarget.MaxAllowedPacket());
  if (FOpenLane) FTarget.SqlMode();  // read now: later the target is busy while lanes open
  FCount = 0;
  FStatementsDone = 0;
  FRowsRead = 0;
  FInFlight.clear();
  FDeadlocked.clear();
  FLanes.clear();
  FLanes.push_back(std::make_unique<TLane>());
  FLanes.front()->Connection = &FTarget;
  FIdle.assign(1, FLanes.front().get());
}

void TRowCopy::BuildBatch(TBatch& ABatch) {
  ABatch.Sql.assign(FHead);
  ABatch.Rows = 0;
  ABatch.Keys.clear();
  ABatch.Written = 0;
  ABatch.Warned = false;
  while (!FSource.Eof() && ABatch.Rows < FBatchSize) {
    const std::size_t Before = ABatch.Sql.size();
    AppendRow(ABatch);
    if (ABatch.Sql.size() + FTail.size() > FStatementLimit) {
      if (ABatch.Rows == 0) RaiseRowTooLarge();
      ABatch.Sql.resize(Before);  // the row opens the next statement
      break;
    }
    if (FKeyIndex != KNoKey && !FSource.IsNull(FKeyIndex))
      ABatch.Keys.push_back({std::string(FSource.Value(FKeyIndex)), false});
    ++ABatch.Rows;
    ++FRowsRead;
    FSource.Next();
  }
  if (ABatch.Rows > 0) ABatch.Sql += FTail;
}

void TRowCopy::AppendRow(TBatch& ABatch) {
  // Plain: the next (v, ...) of VALUES. Under a rule: SELECT v AS `name`, ... for the batch's
  // first row, UNION ALL SELECT v, ... for the others.
  const bool First = ABatch.Rows == 0;
  if (FRule)
    ABatch.Sql += First ? "SELECT " : " UNION ALL SELECT ";
  else
    ABatch.Sql += First ? "(" : ", (";
  for (std::size_t I = 0; I < FSource.FieldCount(); ++I) {
    if (I > 0) ABatch.Sql += ", ";
    AppendSqlValue(ABatch.Sql, FSource, I, FTarget);
    if (FRule && First) ABatch.Sql += " AS " + QuoteIdentifier(FSource.Fields()[I].Name);
  }
  if (!FRule) {
    ABatch.Sql += ')';
  } else if (FRule->AsksPerRow()) {
    ABatch.Sql += FRule->MayReplace(FSource.Value(FRuleKeyIndex)) ? ", 1" : ", 0";
    if (First) ABatch.Sql += std::string(" AS ") + TCopyRule::KMayReplaceColumn;
  }
}

void TRowCopy::Finished(TBatch& ABatch, const TDbConnection& AConnection) {
  const TStatementInfo& Info = AConnection.LastInfo();
  ABatch.Warned = Info.Warnings > 0;
  ABatch.Written = FRule ? std::max<std::int64_t>(Info.Records, 0) : ABatch.Rows;
  for (TWrittenKey& Key : ABatch.Keys) Key.Warned = ABatch.Warned;
}

void TRowCopy::RaiseRowTooLarge() const {
  std::string Key;
  for (std::size_t I = 0; I < FSource.FieldCount(); ++I) {
    if (!FSource.Fields()[I].InPrimaryKey()) continue;
    if (!Key.empty()) Key += ", ";
    Key += FSource.Fields()[I].Name + " = ";
    std::string Value = FormatSqlValue(FSource, I, FTarget);
    if (Value.size() > KShownKeyLength) Value = Value.substr(0, KShownKeyLength) + "...";
    Key += Value;
  }
  if (Key.empty()) Key = fmt::format("sıra {}", FRowsRead + 1);
  throw TDbError(0, fmt::format("{} tablosunun {} satırı tek başına sunucunun paket sınırını aşıyor "
                                "(max_allowed_packet = {} bayt)",
                                FTable, Key, FTarget.MaxAllowedPacket()));
}

void TRowCopy::Send(TBatch& ABatch) {
  TLane& Lane = *FIdle.back();
  Lane.Connection->Send(ABatch.Sql);
  FIdle.pop_back();
  std::swap(Lane.Batch, ABatch);
  FInFlight.push_back(&Lane);
}

void TRowCopy::Count(TBatch& ABatch) {
  FCount += static_cast<std::int32_t>(ABatch.Written);
  ++FStatementsDone;
  FWrittenKeys.insert(FWrittenKeys.end(), std::make_move_iterator(ABatch.Keys.begin()),
                      std::make_move_iterator(ABatch.Keys.end()));
  ABatch.Keys.clear();
}

void TRowCopy::FinishOldest() {
  TLane& Lane = *FInFlight.front();
  FInFlight.pop_front();
  FIdle.push_back(&Lane);
  try {
    Lane.Connection->ReadResult();
  } catch (const TDbError& AError) {
    // Side by side, two statements can deadlock on a unique key other than the primary one. The
    // server rolled the loser back whole, so it only has to run again.
    if (AError.Code() != KDeadlockCode || FLanes.size() < 2) throw;
    FDeadlocked.push_back(std::move(Lane.Batch));
    return;
  }
  Finished(Lane.Batch, *Lane.Connection);
  Count(Lane.Batch);
}

void TRowCopy::Settle() {
  if (FDeadlocked.empty()) return;
  while (!FInFlight.empty()) FinishOldest();
  // This table invites deadlocks: the rest of the copy, and the losers first, go one at a time.
  DropExtraLanes();
  FWantedLanes = 1;
  for (TBatch& Batch : FDeadlocked) {
    FTarget.Execute(Batch.Sql);
    Finished(Batch, FTarget);
    Count(Batch);
  }
  FDeadlocked.clear();
}

void TRowCopy::FinishAll() {
  std::exception_ptr First;
  while (!FInFlight.empty()) {
    try {
      FinishOldest();
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  if (First) std::rethrow_exception(First);
  Settle();
}

void TRowCopy::AddLanes() {
  if (!FOpenLane || FStatementsDone < KCopySoloStatements) return;
  while (int(FLanes.size()) < FWantedLanes) {
    std::unique_ptr<TDbConnection> Connection;
    try {
      Connection = FOpenLane();
    } catch (...) {
      // No more connections to be had (max_connections, say): the copy goes on with those it has.
    }
    if (!Connection || !Connection->Connected() || !ReadsLikeTarget(*Connection)) {
      FWantedLanes = int(FLanes.size());
      return;
    }
    auto Lane = std::make_unique<TLane>();
    Lane->Connection = Connection.get();
    Lane->Owned = std::move(Connection);
    FIdle.push_back(Lane.get());
    FLanes.push_back(std::move(Lane));
  }
}

bool TRowCopy::ReadsLikeTarget(TDbConnection& AConnection) const {
  // The statements were escaped for the target's sql_mode (NO_BACKSLASH_ESCAPES above all) and
  // sized for its packet limit; a connection opened after a change of the server's global
  // settings might read a quote in a value as the end of the literal, or refuse the size.
  try {
    return AConnection.SqlMode() == FTarget.SqlMode() && AConnection.MaxAllowedPacket() >= FTarget.MaxAllowedPacket();
  } catch (...) {
    return false;
  }
}

void TRowCopy::DropExtraLanes() noexcept {
  if (FLanes.size() < 2 || !FInFlight.empty()) return;
  FLanes.resize(1);
  FIdle.assign(1, FLanes.front().get());
}

std::int32_t TRowCopy::Run() {
  FWrittenKeys.clear();
  if (FSource.Eof()) return 0;
  Prepare();
  TBatch Next;
  try {
    for (bool First = true;; First = false) {
      BuildBatch(Next);
      if (Next.Rows == 0) break;
      if (FIdle.empty()) {
        FinishOldest();
        Settle();
      }
      // Every statement but the copy's first waits for a stop request, also one on a lane that
      // has just been opened.
      if (!First && FStopRequested && FStopRequested()) break;
      Send(Next);
      if (FSource.Eof()) break;
      AddLanes();  // the connect overlaps the statement just sent
    }
    FinishAll();
  } catch (...) {
    // The target connections must not be left with unread outcomes; the first error wins.
    try {
      FinishAll();
    } catch (...) {
    }
    DropExtraLanes();
    throw;
  }
  DropExtraLanes();
  return FCount;
}

std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbResult& ASource,
                      const TStopPredicate& AStopRequested, int ABatchSize) {
  TRowCopy Copy(ATarget, ATable, ASource, AStopRequested, ABatchSize);
  return Copy.Run();
}

}  // namespace korvel
