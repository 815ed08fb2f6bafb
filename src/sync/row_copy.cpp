#include "sync/row_copy.h"

#include "db/sql_literal.h"

#include <utility>

namespace korvel {

namespace {
constexpr std::size_t KNoKey = std::size_t(-1);
}

TRowCopy::TRowCopy(TDbConnection& ATarget, std::string ATable, TDbResult& ASource,
                   TStopPredicate AStopRequested, int ABatchSize)
    : FTarget(ATarget),
      FTable(std::move(ATable)),
      FSource(ASource),
      FStopRequested(std::move(AStopRequested)),
      FBatchSize(ABatchSize < 1 ? 1 : ABatchSize) {}

void TRowCopy::BuildBatch(TBatch& ABatch, const std::string& AHead, std::size_t AKeyIndex) {
  ABatch.Sql.assign(AHead);
  ABatch.Rows = 0;
  ABatch.Keys.clear();
  const std::size_t FieldCount = FSource.FieldCount();
  while (!FSource.Eof() && ABatch.Rows < FBatchSize) {
    if (ABatch.Rows > 0) ABatch.Sql += ", ";
    ABatch.Sql += '(';
    for (std::size_t I = 0; I < FieldCount; ++I) {
      if (I > 0) ABatch.Sql += ", ";
      AppendSqlValue(ABatch.Sql, FSource, I, FTarget);
    }
    ABatch.Sql += ')';
    if (AKeyIndex != KNoKey && !FSource.IsNull(AKeyIndex)) ABatch.Keys.emplace_back(FSource.Value(AKeyIndex));
    ++ABatch.Rows;
    FSource.Next();
  }
}

std::int32_t TRowCopy::Run() {
  FWrittenKeys.clear();
  if (FSource.Eof()) return 0;

  std::string Head = "REPLACE INTO " + QuoteIdentifier(FTable) + " (";
  for (std::size_t I = 0; I < FSource.FieldCount(); ++I) {
    if (I > 0) Head += ", ";
    Head += QuoteIdentifier(FSource.Fields()[I].Name);
  }
  Head += ") VALUES ";
  const std::size_t KeyIndex = FKeyColumn.empty() ? KNoKey : FSource.FieldIndex(FKeyColumn);

  std::int32_t Count = 0;
  TBatch Next;
  TBatch InFlight;  // sent, its outcome not yet read
  bool Sent = false;

  auto Finish = [&] {
    Sent = false;
    FTarget.ReadResult();
    Count += InFlight.Rows;
    FWrittenKeys.insert(FWrittenKeys.end(), std::make_move_iterator(InFlight.Keys.begin()),
                        std::make_move_iterator(InFlight.Keys.end()));
  };

  for (;;) {
    try {
      BuildBatch(Next, Head, KeyIndex);
    } catch (...) {
      // The target must not be left with an unread outcome.
      if (Sent) {
        try {
          Finish();
        } catch (...) {
        }
      }
      throw;
    }
    if (Sent) {
      Finish();
      if (FStopRequested && FStopRequested()) break;
    }
    if (Next.Rows == 0) break;
    FTarget.Send(Next.Sql);
    std::swap(Next, InFlight);
    Sent = true;
    if (FSource.Eof()) {
      Finish();
      break;
    }
  }
  return Count;
}

std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbResult& ASource,
                      const TStopPredicate& AStopRequested, int ABatchSize) {
  TRowCopy Copy(ATarget, ATable, ASource, AStopRequested, ABatchSize);
  return Copy.Run();
}

}  // namespace korvel
