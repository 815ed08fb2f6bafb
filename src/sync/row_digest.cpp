#include "sync/row_digest.h"

#include "db/sql_literal.h"

namespace korvel {

namespace {

// The texts of AColumns' values, one after the other.
std::string ValuesSql(const std::vector<TDbField>& AColumns) {
  std::string Sql = "CONCAT_WS(',', ";
  for (std::size_t I = 0; I < AColumns.size(); ++I) {
    if (I > 0) Sql += ", ";
    Sql += ValueSql(AColumns[I]);
  }
  return Sql + ")";
}

}  // namespace

std::string ValueSql(const TDbField& AField) {
  const std::string Name = QuoteIdentifier(AField.Name);
  // A float in exponent form ("1.2e20") keeps its zeros: they belong to the exponent.
  if (AField.Kind == TDbFieldKind::fkDecimal)
    return "QUOTE(IF(LOCATE('.', " + Name + ") > 0 AND LOCATE('e', " + Name +
           ") = 0, TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM " + Name + ")), " + Name + "))";
  if (AField.Kind == TDbFieldKind::fkText) return "QUOTE(CONVERT(" + Name + " USING utf8mb4))";
  return "QUOTE(" + Name + ")";
}

std::string RowDigestSql(const std::vector<TDbField>& AColumns) { return "SHA2(" + ValuesSql(AColumns) + ", 256)"; }

}  // namespace korvel
