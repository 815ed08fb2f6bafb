#include "sync/row_checksum.h"

#include "db/db_error.h"
#include "db/sql_literal.h"

#include <algorithm>
#include <unordered_map>

namespace korvel {

namespace {

// The server's answer to a function it does not know.
constexpr unsigned KNoSuchFunction = 1305;
// The row text while its two checksums are taken: it is built once per row.
constexpr const char* KRowText = "@korvel_row_text";

struct TColumnInfo {
  bool Nullable = true;
  bool Utf8mb4 = true;
};

std::string Lower(std::string_view AText) {
  std::string Text(AText);
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; });
  return Text;
}

// Each column of ATable as the server keeps it, by its name in lower case.
std::unordered_map<std::string, TColumnInfo> ColumnInfo(TDbConnection& AConnection, const std::string& ATable) {
  std::string Sql =
      "SELECT COLUMN_NAME, IS_NULLABLE, IFNULL(CHARACTER_SET_NAME, '') FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ";
  AppendSqlLiteral(Sql, TDbFieldKind::fkText, ATable, AConnection);
  std::unordered_map<std::string, TColumnInfo> Columns;
  for (TDbResult Result = AConnection.Open(Sql, TResultMode::rmBuffered); !Result.Eof(); Result.Next()) {
    const std::string Charset = Result.AsString(2);
    Columns[Lower(Result.Value(0))] = {Result.Value(1) != "NO", Charset.empty() || Charset == "utf8mb4"};
  }
  return Columns;
}

}  // namespace

bool SameColumnName(std::string_view ALeft, std::string_view ARight) { return Lower(ALeft) == Lower(ARight); }

std::vector<TChecksumColumn> DescribeChecksumColumns(const std::vector<TDbField>& ALocalFields, TDbConnection& ALocal,
                                                     TDbConnection& AMerkez, const std::string& ATable,
                                                     const std::vector<std::string>& AIgnored) {
  const auto LocalInfo = ColumnInfo(ALocal, ATable);
  const auto MerkezInfo = ColumnInfo(AMerkez, ATable);
  std::vector<TChecksumColumn> Columns;
  for (const TDbField& Field : ALocalFields) {
    if (std::any_of(AIgnored.begin(), AIgnored.end(),
                    [&](const std::string& AName) { return SameColumnName(AName, Field.Name); }))
      continue;
    // A column unknown to one side: assume the most general form there (the statement on that
    // side then fails with the server's own word for it).
    const auto Side = [&](const std::unordered_map<std::string, TColumnInfo>& AInfo) {
      const auto Found = AInfo.find(Lower(Field.Name));
      return Found == AInfo.end() ? TColumnInfo{true, false} : Found->second;
    };
    const TColumnInfo OnLocal = Side(LocalInfo);
    const TColumnInfo OnMerkez = Side(MerkezInfo);
    Columns.push_back({Field, OnLocal.Nullable || OnMerkez.Nullable,
                       Field.Kind == TDbFieldKind::fkText && !(OnLocal.Utf8mb4 && OnMerkez.Utf8mb4)});
  }
  return Columns;
}

std::string RowChecksumSql(const std::vector<TChecksumColumn>& AColumns, bool AFastChecksum) {
  std::string Text;
  for (const TChecksumColumn& Column : AColumns) {
    std::string Value = QuoteIdentifier(Column.Field.Name);
    if (Column.Convert) Value = "CONVERT(" + Value + " USING utf8mb4)";
    if (!Text.empty()) Text += ", ";
    if (Column.Field.Kind == TDbFieldKind::fkText || Column.Field.Kind == TDbFieldKind::fkBinary)
      Text += "IFNULL(LENGTH(" + Value + "), -1), " + Value;  // CONCAT_WS leaves a NULL out
    else
      Text += Column.Nullable ? "IFNULL(" + Value + ", 'N')" : Value;
  }
  const std::string Row = "CONCAT_WS('#', " + Text + ")";
  if (AFastChecksum) return std::string("(CRC32(") + KRowText + " := " + Row + ") << 32 | CRC32C(" + KRowText + "))";
  return "CAST(CONV(LEFT(MD5(" + Row + "), 16), 16, 10) AS UNSIGNED)";
}

bool HasCrc32c(TDbConnection& AConnection) {
  try {
    AConnection.Open("SELECT CRC32C('')", TResultMode::rmBuffered);
    return true;
  } catch (const TDbError& AError) {
    if (AError.Code() == KNoSuchFunction) return false;
    throw;
  }
}

}  // namespace korvel
