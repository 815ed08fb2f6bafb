#include "sync/overlap_rows.h"

#include "db/db_params.h"
#include "db/sql_literal.h"
#include "sync/row_checksum.h"

#include <unordered_map>

namespace korvel {

namespace {
// Keys per statement that names keys: well under any packet limit, and a copy of that many rows
// stays on its one connection.
constexpr std::size_t KKeysPerStatement = 1000;
}  // namespace

TOverlapRows::TOverlapRows(TDbConnection& ASource, TDbConnection& ADestination, std::string ATable,
                           const TCopyRule& ARule, TDateTime AFrom, TDateTime AUntil)
    : FSource(ASource), FDestination(ADestination), FTable(QuoteIdentifier(ATable)) {
  const std::string Stamp = QuoteIdentifier(TCopyRule::KStampColumn);
  FRange = BindParams(Stamp + " >= :from AND " + Stamp + " < :until", {{"from", AFrom}, {"until", AUntil}});
  // Most passes find no row there: one probe of the change-time index, nothing more.
  FEmpty = FSource.Open("SELECT 1 FROM " + FTable + " WHERE " + FRange + " LIMIT 1", TResultMode::rmBuffered).IsEmpty();
  if (FEmpty) return;
  const TDbResult Columns = FSource.Open("SELECT * FROM " + FTable + " LIMIT 0", TResultMode::rmBuffered);
  // Every text is converted and every column may be NULL: no description of either server's
  // columns to read on every pass, at the cost of a conversion that changes nothing where the
  // text is kept in utf8mb4 already.
  std::vector<TChecksumColumn> Compared;
  int KeyColumns = 0;
  for (const TDbField& Field : Columns.Fields()) {
    if (Field.InPrimaryKey()) {
      ++KeyColumns;
      FKey = Field;
    }
    if (ARule.Compares(Field.Name)) Compared.push_back({Field, true, Field.Kind == TDbFieldKind::fkText});
  }
  if (KeyColumns != 1) {
    FKey.reset();
    return;
  }
  // The 64 bits as 8 raw bytes: the least that crosses per row.
  FChecksum =
      "UNHEX(LPAD(HEX(" + RowChecksumSql(Compared, HasCrc32c(FSource) && HasCrc32c(FDestination)) + "), 16, '0'))";
}

std::string TOverlapRows::KeyCondition(const std::vector<std::string>& AKeys, std::size_t AFirst, std::size_t ALast,
                                       const TDbConnection& AConnection) const {
  std::string Sql = QuoteIdentifier(FKey->Name) + " IN (";
  for (std::size_t I = AFirst; I < ALast; ++I) {
    if (I > AFirst) Sql += ',';
    AppendSqlLiteral(Sql, FKey->Kind, AKeys[I], AConnection);
  }
  return Sql + ')';
}

std::string TOverlapRows::RowsSql(const std::vector<std::string>& AKeys, std::size_t AFirst, std::size_t ALast) const {
  return "SELECT * FROM " + FTable + " WHERE " + KeyCondition(AKeys, AFirst, ALast, FSource);
}

void TOverlapRows::CompareChunk(const std::vector<std::pair<std::string, std::string>>& AChunk,
                                std::vector<std::string>& ADiffering) {
  std::vector<std::string> Keys;
  Keys.reserve(AChunk.size());
  for (const auto& Row : AChunk) Keys.push_back(Row.first);
  std::unordered_map<std::string, std::string> Held;
  TDbResult Rows = FDestination.Open("SELECT " + QuoteIdentifier(FKey->Name) + ", " + FChecksum + " FROM " + FTable +
                                         " WHERE " + KeyCondition(Keys, 0, Keys.size(), FDestination),
                                     TResultMode::rmBuffered);
  for (; !Rows.Eof(); Rows.Next()) Held.emplace(Rows.AsString(0), Rows.AsString(1));
  for (const auto& [Key, Digest] : AChunk) {
    const auto It = Held.find(Key);
    if (It == Held.end() || It->second != Digest) ADiffering.push_back(Key);
  }
}

std::vector<std::string> TOverlapRows::DifferingKeys(const TStopPredicate& AStopRequested) {
  if (FEmpty) return {};
  TDbResult Source =
      FSource.Open("SELECT " + QuoteIdentifier(FKey->Name) + ", " + FChecksum + " FROM " + FTable + " WHERE " + FRange);
  std::vector<std::string> Differing;
  std::vector<std::pair<std::string, std::string>> Chunk;
  try {
    for (; !Source.Eof(); Source.Next()) {
      Chunk.emplace_back(Source.AsString(0), Source.AsString(1));
      if (Chunk.size() < KKeysPerStatement) continue;
      CompareChunk(Chunk, Differing);
      Chunk.clear();
      if (AStopRequested()) break;
    }
    if (!Chunk.empty() && !AStopRequested()) CompareChunk(Chunk, Differing);
  } catch (...) {
    FSource.Abandon(Source);
    throw;
  }
  // A stop leaves the source part-read: the connection is cut rather than made to read the rest.
  FSource.Abandon(Source);
  return Differing;
}

}  // namespace korvel
