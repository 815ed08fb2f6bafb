#pragma once
// A result set read through a cursor: positioned on its first row when opened, Next() moves on,
// Eof() is true past the last row. A streamed result holds its connection until it is freed.

#include "platform/date_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace korvel {

class TDbConnection;

// How a column's values are to be read and written.
enum class TDbFieldKind : std::uint8_t {
  fkNull,      // the NULL type: every value is null
  fkInteger,   // whole numbers of every size, YEAR
  fkDecimal,   // DECIMAL, FLOAT, DOUBLE
  fkText,      // character data in the connection's character set
  fkBinary,    // raw bytes: binary strings and blobs, BIT, GEOMETRY and types without a text form
  fkDate,
  fkTime,
  fkDateTime,  // DATETIME and TIMESTAMP
};

struct TDbField {
  std::string Name;
  int Type = 0;             // the client library's column type code
  unsigned Flags = 0;       // the client library's column flags
  unsigned CharsetNr = 0;   // 63 means binary
  TDbFieldKind Kind = TDbFieldKind::fkText;

  // True for a column of its table's primary key.
  bool InPrimaryKey() const;
};

class TDbResult {
 public:
  TDbResult(TDbResult&&) noexcept;
  TDbResult& operator=(TDbResult&&) noexcept;
  TDbResult(const TDbResult&) = delete;
  TDbResult& operator=(const TDbResult&) = delete;
  // A streamed result reads (and drops) its remaining rows here. A result may outlive its
  // connection only once it is closed (a connection that closes cuts its streamed result off).
  ~TDbResult();

  const std::vector<TDbField>& Fields() const { return FFields; }
  std::size_t FieldCount() const { return FFields.size(); }
  // Position of the named field (letter case ignored); throws TDbError when there is none.
  std::size_t FieldIndex(std::string_view AName) const;

  // True when the result had no row at all.
  bool IsEmpty() const { return FEmpty; }
  // True once the cursor has moved past the last row.
  bool Eof() const { return FRow == nullptr; }
  // Moves to the next row; throws TDbError when reading fails.
  void Next();

  // Values of the current row.
  bool IsNull(std::size_t AIndex) const;
  // The value's bytes as the server sent them (empty for null).
  std::string_view Value(std::size_t AIndex) const;
  std::string AsString(std::size_t AIndex) const { return std::string(Value(AIndex)); }
  // Throws TDbError when the value is not a whole number; null reads as 0.
  std::int64_t AsInteger(std::size_t AIndex) const;
  // "yyyy-mm-dd[ hh:nn:ss[.fff]]"; throws TDbError when it is no valid date-time; null reads as
  // KZeroDateTime.
  TDateTime AsDateTime(std::size_t AIndex) const;

  // Releases the result (reading off what a streamed one still holds).
  void Close() noexcept;

 private:
  friend class TDbConnection;
  TDbResult(TDbConnection& AOwner, st_mysql_res* AResult, bool AStreamed);
  void Fetch();

  struct TResultFree {
    void operator()(st_mysql_res* AResult) const noexcept;
  };

  TDbConnection* FOwner = nullptr;
  st_mysql* FConnection = nullptr;
  std::unique_ptr<st_mysql_res, TResultFree> FResult;
  std::vector<TDbField> FFields;
  char** FRow = nullptr;
  unsigned long* FLengths = nullptr;
  bool FEmpty = true;
  bool FStreamed = false;
};

// Which literal family a column of the given type code, flags and character set belongs to.
TDbFieldKind ClassifyField(int AType, unsigned AFlags, unsigned ACharsetNr);

}  // namespace korvel
