#pragma once
// The checksum of one table row that the consistency check has each server compute: 64 bits over
// every compared column, built so that the servers' own conversions stay cheap. A column's value
// goes in as the server prints it (numbers, dates and times have no separator in their text);
// text and raw bytes go in preceded by their length in bytes, a NULL as its own mark (-1 for text
// and bytes, N for the rest), so NULL stays apart from an empty text or the text NULL and no
// separator in a text can shift one column into the next. Text is compared by its bytes: letter
// case counts under any collation. A column kept in another character set than utf8mb4 on either
// side is converted first, so the same characters give the same bytes on both servers.

#include "db/db_connection.h"

#include <string>
#include <vector>

namespace korvel {

struct TChecksumColumn {
  TDbField Field;        // as Local describes it
  bool Nullable = true;  // on either side
  bool Convert = false;  // kept in another character set than utf8mb4 on either side
};

// The compared columns of ATable: ALocalFields (Local's columns) less AIgnored, with what both
// servers say of each.
std::vector<TChecksumColumn> DescribeChecksumColumns(const std::vector<TDbField>& ALocalFields, TDbConnection& ALocal,
                                                     TDbConnection& AMerkez, const std::string& ATable,
                                                     const std::vector<std::string>& AIgnored);

// The row checksum expression over AColumns: an unsigned 64-bit whole number. AFastChecksum:
// both servers know CRC32C (two different 32-bit checksums of the row text), else 64 bits of
// its MD5.
std::string RowChecksumSql(const std::vector<TChecksumColumn>& AColumns, bool AFastChecksum);

// Whether the server computes CRC32C.
bool HasCrc32c(TDbConnection& AConnection);

// Names alike in letter case only are the same column.
bool SameColumnName(std::string_view ALeft, std::string_view ARight);

}  // namespace korvel
