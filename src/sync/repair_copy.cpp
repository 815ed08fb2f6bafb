/*
 * Copies the rows of chosen keys from one connection to the other. The keys are taken in slices,
 * each slice is selected from ASource into a buffered result, and a TRowCopy writes that result to
 * ATarget, under ARule when one is given.
 */
#include "sync/repair_copy.h"

#include "db/sql_literal.h"

#include <algorithm>

namespace korvel {

namespace {
// Keys per selection: the statement stays small, and the rows of one selection are few.
constexpr std::size_t KKeysPerSelection = 500;
}  // namespace

std::int64_t CopyRowsByKey(TDbConnection& ASource, TDbConnection& ATarget, const std::string& ATable,
                           const std::string& AKeyColumn, TDbFieldKind AKeyKind, const std::vector<std::string>& AKeys,
                           const TStopPredicate& AStopRequested, const TCopyRule* ARule) {
  std::int64_t Written = 0;
  // The stop is checked before each slice. For 1200 keys at 500 per slice, the slices are [0,500),
  // [500,1000) and [1000,1200), and Written adds up each copy's count.
  for (std::size_t First = 0; First < AKeys.size() && !AStopRequested(); First += KKeysPerSelection) {
    const std::size_t Last = std::min(AKeys.size(), First + KKeysPerSelection);
    std::string Sql = "SELECT * FROM " + QuoteIdentifier(ATable) + " WHERE " + QuoteIdentifier(AKeyColumn) + " IN (";
    for (std::size_t I = First; I < Last; ++I) {
      if (I > First) Sql += ',';
      AppendSqlLiteral(Sql, AKeyKind, AKeys[I], ASource);
    }
    Sql += ')';
    TDbResult Rows = ASource.Open(Sql, TResultMode::rmBuffered);
    TRowCopy Copy(ATarget, ATable, Rows, AStopRequested);
    if (ARule) Copy.Apply(*ARule);
    Written += Copy.Run();
  }
  return Written;
}

}  // namespace korvel
