#include "sync/copy_rule.h"

#include "db/db_error.h"
#include "db/sql_literal.h"
#include "sync/stamp_clock.h"

#include <algorithm>
#include <cctype>

namespace korvel {

namespace {

bool SameName(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Whether two values of a column are the same: NULL apart from '', letter case and trailing
// blanks count. Numbers compare as numbers (the batch's literals take the widest scale of their
// column, 12.5 reads 12.50 beside 1.25); text compares as bytes in one character set, whatever
// the destination column's; everything else as the bytes of its text.
std::string SameValueSql(const TDbField& AField) {
  const std::string Name = QuoteIdentifier(AField.Name);
  if (AField.Kind == TDbFieldKind::fkInteger || AField.Kind == TDbFieldKind::fkDecimal)
    return "d." + Name + " <=> v." + Name;
  if (AField.Kind == TDbFieldKind::fkText)
    return "CAST(CONVERT(d." + Name + " USING utf8mb4) AS BINARY) <=> CAST(CONVERT(v." + Name +
           " USING utf8mb4) AS BINARY)";
  return "CAST(d." + Name + " AS BINARY) <=> CAST(v." + Name + " AS BINARY)";
}

std::string Seconds(std::chrono::seconds AValue) { return std::to_string(AValue.count()); }

}  // namespace

TCopyRule::TCopyRule(bool AIntoMerkez, std::chrono::milliseconds ALocalOffset)
    : FIntoMerkez(AIntoMerkez),
      // Change times have whole seconds; a part of a second in the measured offset is the time
      // between the two readings, not a difference of the clocks.
      FLocalOffset(std::chrono::round<std::chrono::seconds>(ALocalOffset)) {}

TCopyRule TCopyRule::IntoLocal(std::chrono::milliseconds ALocalOffset) { return TCopyRule(false, ALocalOffset); }
TCopyRule TCopyRule::IntoMerkez(std::chrono::milliseconds ALocalOffset) { return TCopyRule(true, ALocalOffset); }

TCopyRule& TCopyRule::IgnoreColumn(std::string AColumn) {
  FIgnored.push_back(std::move(AColumn));
  return *this;
}

TCopyRule& TCopyRule::KeepUnsent(std::string AColumn) {
  FSentStateColumn = AColumn;
  return IgnoreColumn(std::move(AColumn));
}

TCopyRule& TCopyRule::ReplaceOnly(std::function<bool(std::string_view)> AMayReplace) {
  FMayReplace = std::move(AMayReplace);
  return *this;
}

bool TCopyRule::Ignored(const std::string& AColumn) const {
  return SameName(AColumn, KStampColumn) ||
         std::any_of(FIgnored.begin(), FIgnored.end(),
                     [&](const std::string& AName) { return SameName(AName, AColumn); });
}

TCopyRule::TStatementFrame TCopyRule::Frame(const std::string& ATable, const std::vector<TDbField>& AFields) const {
  const std::string Table = QuoteIdentifier(ATable);
  std::string Columns, Values, Join, Same;
  std::size_t KeyIndex = AFields.size();
  const TDbField* Stamp = nullptr;
  for (std::size_t I = 0; I < AFields.size(); ++I) {
    const TDbField& Field = AFields[I];
    const std::string Name = QuoteIdentifier(Field.Name);
    if (!Columns.empty()) {
      Columns += ", ";
      Values += ", ";
    }
    Columns += Name;
    if (SameName(Field.Name, KStampColumn)) {
      Stamp = &Field;
      // Merkez stamps what arrives with its own time; Local keeps Merkez's time, on its clock.
      Values += FIntoMerkez ? std::string(KStampNowSql)
                            : "CAST(v." + Name + " AS DATETIME) + INTERVAL " + Seconds(FLocalOffset) + " SECOND";
    } else if (!FSentStateColumn.empty() && SameName(Field.Name, FSentStateColumn)) {
      Values += "IF(d." + Name + " IS NULL, v." + Name + ", d." + Name + ")";
    } else {
      Values += "v." + Name;
    }
    if (Field.InPrimaryKey()) {
      if (KeyIndex == AFields.size()) KeyIndex = I;
      Join += (Join.empty() ? "d." : " AND d.") + Name + " = v." + Name;
    }
    if (!Ignored(Field.Name)) Same += (Same.empty() ? "" : " AND ") + SameValueSql(Field);
  }
  if (KeyIndex == AFields.size())
    throw TDbError(0, ATable + " tablosunun birincil anahtarı yok: satırlar karşılaştırılamıyor");
  if (!Stamp) throw TDbError(0, ATable + " tablosunda " + std::string(KStampColumn) + " sütunu yok");
  if (Same.empty()) Same = "TRUE";

  const std::string StampName = QuoteIdentifier(Stamp->Name);
  // v's time on the destination's clock, against d's. Merkez wins a tie unless told otherwise.
  const bool TieWritten = !FIntoMerkez || FSourceWinsTies;
  const std::string Newer = "CAST(v." + StampName + " AS DATETIME) " + (FIntoMerkez ? "-" : "+") + " INTERVAL " +
                            Seconds(FLocalOffset) + " SECOND " + (TieWritten ? ">=" : ">") + " d." + StampName;
  const std::string KeyName = QuoteIdentifier(AFields[KeyIndex].Name);
  std::string Replace = "(d." + StampName + " IS NULL OR " + Newer + ") AND NOT (" + Same + ")";
  if (!FSentStateColumn.empty()) {
    const std::string Sent = "d." + QuoteIdentifier(FSentStateColumn);
    Replace += " AND " + Sent + " IS NOT NULL AND " + Sent + " <> 0";
  }
  if (FMayReplace) Replace += " AND v." + std::string(KMayReplaceColumn) + " = 1";

  TStatementFrame Frame;
  Frame.KeyIndex = KeyIndex;
  Frame.Head = "REPLACE INTO " + Table + " (" + Columns + ") SELECT " + Values + " FROM (";
  Frame.Tail = ") v LEFT JOIN " + Table + " d ON " + Join + " WHERE d." + KeyName + " IS NULL OR (" + Replace + ")";
  return Frame;
}

}  // namespace korvel
