#pragma once
// A row's checksum as each server computes it, to tell without moving the row whether two
// servers hold the same values.

#include "db/db_result.h"

#include <string>
#include <vector>

namespace korvel {

// The text of AField's value as the checksum and a column-by-column comparison read it: numbers
// without the trailing zeros of their scale (1.250 in a DECIMAL(12,3) and 1.25 elsewhere are one
// value), text in one character set, QUOTE keeping NULL apart from the text "NULL" and from ''.
std::string ValueSql(const TDbField& AField);

// An expression of AColumns that changes when any of their values does: SHA-256 over their texts,
// 64 hexadecimal digits.
std::string RowDigestSql(const std::vector<TDbField>& AColumns);

}  // namespace korvel
