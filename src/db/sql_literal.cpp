#include "db/sql_literal.h"

#include "db/db_error.h"

namespace korvel {

namespace {

bool OnlyChars(std::string_view AText, std::string_view AAllowed) {
  return !AText.empty() && AText.find_first_not_of(AAllowed) == std::string_view::npos;
}

void AppendHex(std::string& AOut, std::string_view ABytes) {
  static constexpr char KDigits[] = "0123456789ABCDEF";
  AOut += "X'";
  for (const unsigned char Byte : ABytes) {
    AOut += KDigits[Byte >> 4];
    AOut += KDigits[Byte & 0x0F];
  }
  AOut += '\'';
}

}  // namespace

void AppendSqlLiteral(std::string& AOut, TDbFieldKind AKind, std::string_view AValue,
                      const TDbConnection& ATarget) {
  switch (AKind) {
    case TDbFieldKind::fkNull:
      AOut += "NULL";
      return;
    case TDbFieldKind::fkInteger:
    case TDbFieldKind::fkDecimal:
      // The server's own text keeps every digit; a stray character must not reach the statement.
      if (!OnlyChars(AValue, "0123456789+-.eE")) throw TDbError(0, "Geçersiz sayı: " + std::string(AValue));
      AOut += AValue;
      return;
    case TDbFieldKind::fkText:
      AOut += '\'';
      ATarget.AppendEscaped(AOut, AValue);
      AOut += '\'';
      return;
    case TDbFieldKind::fkDate:
    case TDbFieldKind::fkTime:
    case TDbFieldKind::fkDateTime: {
      const std::string_view Whole = AValue.substr(0, AValue.find('.'));
      if (!OnlyChars(Whole, "0123456789-: ")) throw TDbError(0, "Geçersiz tarih: " + std::string(AValue));
      AOut += '\'';
      AOut += Whole;
      AOut += '\'';
      return;
    }
    case TDbFieldKind::fkBinary:
      AppendHex(AOut, AValue);
      return;
  }
}

void AppendSqlValue(std::string& AOut, const TDbResult& ASource, std::size_t AIndex,
                    const TDbConnection& ATarget) {
  if (ASource.IsNull(AIndex))
    AOut += "NULL";
  else
    AppendSqlLiteral(AOut, ASource.Fields()[AIndex].Kind, ASource.Value(AIndex), ATarget);
}

std::string FormatSqlValue(const TDbResult& ASource, std::size_t AIndex, const TDbConnection& ATarget) {
  std::string Result;
  AppendSqlValue(Result, ASource, AIndex, ATarget);
  return Result;
}

std::string QuoteIdentifier(std::string_view AName) {
  std::string Result = "`";
  for (const char C : AName) {
    if (C == '`') Result += '`';
    Result += C;
  }
  Result += '`';
  return Result;
}

}  // namespace korvel
