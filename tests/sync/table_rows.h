#pragma once
// Rows of the synced tables for the engine's tests.

#include "db/db_connection.h"

#include <string>

namespace korvel::test {

// A products column the engine does not name, dropped to make a copy fail.
inline constexpr const char* KDroppableUrunColumn = "urun_adi";

// Products AFirst..ALast, changed at AChanged.
void AddUrunler(TDbConnection& ADb, int AFirst, int ALast, const std::string& AChanged);
// Sales AFirst..ALast sold at ATarih (an SQL expression), changed at AChanged, with the sent
// state ASentState ("NULL", "0", "1").
void AddSatislar(TDbConnection& ADb, int AFirst, int ALast, const std::string& AChanged, const std::string& ASentState,
                 const std::string& ATarih = "NOW()");

std::int64_t Count(TDbConnection& ADb, const std::string& AFrom);
// The ids of AFrom ("satislar WHERE ..."), ascending, joined by ",".
std::string Ids(TDbConnection& ADb, const std::string& AFrom);
std::string Checksum(TDbConnection& ADb, const std::string& ATable);
// A digest of ATable's rows without the columns a copy need not carry alike: the change time
// (Merkez stamps what arrives) and the sales' sent state.
std::string Content(TDbConnection& ADb, const std::string& ATable);

}  // namespace korvel::test
