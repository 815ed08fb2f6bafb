#pragma once
// The one place where a repair writes rows: the rows of chosen keys, read on one side and written
// to the other through the engine's own row copy, so they are written exactly as a sync would.

#include "db/db_connection.h"
#include "sync/row_copy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

// Copies the rows of ATable whose AKeyColumn (of kind AKeyKind) holds one of AKeys from ASource
// into ATarget, under ARule when given (else whole rows replace what is there); returns the rows
// written. Keys no longer on ASource are left out.
std::int64_t CopyRowsByKey(TDbConnection& ASource, TDbConnection& ATarget, const std::string& ATable,
                           const std::string& AKeyColumn, TDbFieldKind AKeyKind, const std::vector<std::string>& AKeys,
                           const TStopPredicate& AStopRequested, const TCopyRule* ARule = nullptr);

}  // namespace korvel
