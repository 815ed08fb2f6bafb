#include "db/db_result.h"

#include "db/db_connection.h"
#include "db/db_error.h"

#include <mysql.h>

#include <charconv>
#include <stdexcept>
#include <utility>

namespace korvel {

namespace {

constexpr unsigned KBinaryCharsetNr = 63;

bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; };
    if (Lower(A[I]) != Lower(B[I])) return false;
  }
  return true;
}

// Reads ADigits decimal digits at APos; false when they are not all digits.
bool ReadNumber(std::string_view AText, std::size_t APos, std::size_t ADigits, unsigned& AValue) {
  if (APos + ADigits > AText.size()) return false;
  const char* First = AText.data() + APos;
  const auto [End, Ec] = std::from_chars(First, First + ADigits, AValue);
  return Ec == std::errc() && End == First + ADigits;
}

}  // namespace

bool TDbField::InPrimaryKey() const { return (Flags & PRI_KEY_FLAG) != 0; }

TDbFieldKind ClassifyField(int AType, unsigned /*AFlags*/, unsigned ACharsetNr) {
  switch (AType) {
    case MYSQL_TYPE_NULL:
      return TDbFieldKind::fkNull;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
      return TDbFieldKind::fkInteger;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return TDbFieldKind::fkDecimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return TDbFieldKind::fkDate;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return TDbFieldKind::fkTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return TDbFieldKind::fkDateTime;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_JSON:
      // The same type codes carry text and byte strings; the binary character set tells them apart.
      return ACharsetNr == KBinaryCharsetNr ? TDbFieldKind::fkBinary : TDbFieldKind::fkText;
    default:
      return TDbFieldKind::fkBinary;  // BIT, GEOMETRY and anything without a text form of its own
  }
}

void TDbResult::TResultFree::operator()(st_mysql_res* AResult) const noexcept {
  mysql_free_result(AResult);
}

TDbResult::TDbResult(TDbConnection& AOwner, st_mysql_res* AResult, bool AStreamed)
    : FOwner(&AOwner), FConnection(AOwner.FHandle.get()), FResult(AResult), FStreamed(AStreamed) {
  if (FStreamed) FOwner->FStreaming = this;
  const unsigned Count = mysql_num_fields(AResult);
  const MYSQL_FIELD* Fields = mysql_fetch_fields(AResult);
  FFields.reserve(Count);
  for (unsigned I = 0; I < Count; ++I) {
    TDbField Field;
    Field.Name.assign(Fields[I].name, Fields[I].name_length);
    Field.Type = int(Fields[I].type);
    Field.Flags = Fields[I].flags;
    Field.CharsetNr = Fields[I].charsetnr;
    Field.Kind = ClassifyField(Field.Type, Field.Flags, Field.CharsetNr);
    FFields.push_back(std::move(Field));
  }
  Fetch();
  FEmpty = FRow == nullptr;
}

TDbResult::TDbResult(TDbResult&& AOther) noexcept { *this = std::move(AOther); }

TDbResult& TDbResult::operator=(TDbResult&& AOther) noexcept {
  if (this == &AOther) return *this;
  Close();
  FOwner = AOther.FOwner;
  FConnection = AOther.FConnection;
  FResult = std::move(AOther.FResult);
  FFields = std::move(AOther.FFields);
  FRow = std::exchange(AOther.FRow, nullptr);
  FLengths = std::exchange(AOther.FLengths, nullptr);
  FEmpty = AOther.FEmpty;
  FStreamed = AOther.FStreamed;
  if (FResult && FStreamed && FOwner->FStreaming == &AOther) FOwner->FStreaming = this;
  return *this;
}

TDbResult::~TDbResult() { Close(); }

void TDbResult::Close() noexcept {
  // Only a live result touches its owner: a closed one may outlive it.
  if (FResult && FStreamed) {
    if (FOwner->FStreaming == this) FOwner->FStreaming = nullptr;
    // Freeing a streamed result reads what the server still sends: under the owner's wait rule.
    const TDbWaitScope Scope(FOwner->WaitRule());
    FResult.reset();
  }
  FResult.reset();
  FRow = nullptr;
  FLengths = nullptr;
}

void TDbResult::Fetch() {
  if (!FResult) {
    FRow = nullptr;
    return;
  }
  {
    const TDbWaitScope Scope(FOwner->WaitRule());
    FRow = mysql_fetch_row(FResult.get());
  }
  if (FRow) {
    FLengths = mysql_fetch_lengths(FResult.get());
    return;
  }
  FLengths = nullptr;
  // A streamed result reports a broken read as the end of rows; tell the two apart. A link that
  // broke leaves the connection closed, so the next operation connects afresh.
  if (FStreamed && mysql_errno(FConnection) != 0) FOwner->Fail();
}

void TDbResult::Next() {
  if (FRow) Fetch();
}

std::size_t TDbResult::FieldIndex(std::string_view AName) const {
  for (std::size_t I = 0; I < FFields.size(); ++I)
    if (SameTextAscii(FFields[I].Name, AName)) return I;
  throw TDbError(0, "Alan bulunamadı: " + std::string(AName));
}

bool TDbResult::IsNull(std::size_t AIndex) const {
  if (!FRow || AIndex >= FFields.size()) throw std::out_of_range("no such row or field");
  return FRow[AIndex] == nullptr;
}

std::string_view TDbResult::Value(std::size_t AIndex) const {
  if (IsNull(AIndex)) return {};
  return {FRow[AIndex], FLengths[AIndex]};
}

std::int64_t TDbResult::AsInteger(std::size_t AIndex) const {
  const std::string_view Text = Value(AIndex);
  if (IsNull(AIndex)) return 0;
  std::int64_t Result = 0;
  const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Result);
  if (Ec != std::errc() || End != Text.data() + Text.size())
    throw TDbError(0, "Tam sayı değil: " + std::string(Text));
  return Result;
}

TDateTime TDbResult::AsDateTime(std::size_t AIndex) const {
  if (IsNull(AIndex)) return KZeroDateTime;
  const std::string_view Text = Value(AIndex);
  unsigned Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Milli = 0;
  bool Ok = ReadNumber(Text, 0, 4, Year) && Text.size() >= 10 && Text[4] == '-' &&
            ReadNumber(Text, 5, 2, Month) && Text[7] == '-' && ReadNumber(Text, 8, 2, Day);
  if (Ok && Text.size() > 10) {
    Ok = Text.size() >= 19 && Text[10] == ' ' && ReadNumber(Text, 11, 2, Hour) && Text[13] == ':' &&
         ReadNumber(Text, 14, 2, Minute) && Text[16] == ':' && ReadNumber(Text, 17, 2, Second);
    if (Ok && Text.size() > 19) {
      Ok = Text[19] == '.' && Text.size() > 20;
      for (std::size_t I = 20; Ok && I < Text.size(); ++I) {
        if (Text[I] < '0' || Text[I] > '9') Ok = false;
        else if (I < 23) Milli = Milli * 10 + unsigned(Text[I] - '0');
      }
      for (std::size_t I = Text.size(); Ok && I < 23; ++I) Milli *= 10;
    }
  }
  if (!Ok) throw TDbError(0, "Tarih-saat değil: " + std::string(Text));
  if (Year == 0 && Month == 0 && Day == 0) return KZeroDateTime;  // the server's zero date
  try {
    return MakeDateTime(int(Year), Month, Day, Hour, Minute, Second, Milli);
  } catch (const std::invalid_argument&) {
    throw TDbError(0, "Tarih-saat değil: " + std::string(Text));
  }
}

}  // namespace korvel
