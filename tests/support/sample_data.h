#pragma once
// Realistic shop rows for demos, benchmarks and tests that need volume.

#include "support/test_server.h"

namespace korvel::test {

// Appends AProducts rows to urunler and ASales rows to satislar in one transaction, with keys
// after the highest existing ones. Turkish names, quotes, backslashes, a few 4-byte characters,
// DECIMAL prices, some NULLs and some raw bytes. Sales are unsent (sync_durumu NULL or 0),
// spread over the last 90 days of the server clock, about a third of them in the last 7 days.
// The same arguments give the same rows (apart from the dates, which follow the server clock).
// Sales refer to product keys 1..ASaleProducts; 0 means the products of this table after the
// fill (or 1..1000 when it has none).
void FillSampleData(TTestServer& AServer, int AProducts, int ASales, int ASaleProducts = 0);

}  // namespace korvel::test
