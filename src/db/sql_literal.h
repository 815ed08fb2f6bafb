#pragma once
// SQL literals of result values, for statements written as text.

#include "db/db_connection.h"
#include "db/db_result.h"

#include <string>
#include <string_view>

namespace korvel {

// The literal of field AIndex of ASource's current row, for a statement on ATarget:
// NULL; text escaped by ATarget and quoted; raw bytes as X'..'; numbers as the server wrote them;
// dates, times and date-times quoted without fractions. Throws TDbError for a value that does not
// have the form its type promises.
std::string FormatSqlValue(const TDbResult& ASource, std::size_t AIndex, const TDbConnection& ATarget);
// The same, appended to AOut.
void AppendSqlValue(std::string& AOut, const TDbResult& ASource, std::size_t AIndex,
                    const TDbConnection& ATarget);

// The literal of a non-null value of the given kind, for a statement on ATarget.
void AppendSqlLiteral(std::string& AOut, TDbFieldKind AKind, std::string_view AValue,
                      const TDbConnection& ATarget);

// A name wrapped in backticks, backticks inside doubled.
std::string QuoteIdentifier(std::string_view AName);

}  // namespace korvel
