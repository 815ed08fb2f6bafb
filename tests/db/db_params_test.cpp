#include "db/db_error.h"
#include "db/db_params.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(BindParams, ReplacesEveryMarkerWithAQuotedLiteralAndNothingElse) {
  const TDateTime Time = MakeDateTime(2024, 2, 29, 13, 4, 5, 999);
  struct TCase {
    const char* Sql;
    const char* Expected;
  } Cases[] = {
      {"SELECT * FROM t WHERE a >= :lastSync", "SELECT * FROM t WHERE a >= '2024-02-29 13:04:05'"},
      {"SELECT :lastSync, :lastSync", "SELECT '2024-02-29 13:04:05', '2024-02-29 13:04:05'"},
      {"SELECT :lastSyncTime, :lastSync", "SELECT :lastSyncTime, '2024-02-29 13:04:05'"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(BindParams(Case.Sql, {{"lastSync", Time}}), Case.Expected) << Case.Sql;
}

TEST(BindParams, AParameterMissingFromTheTextIsAnError) {
  EXPECT_THROW(BindParams("SELECT :lastSyncTime", {{"lastSync", KZeroDateTime}}), TDbError);
}

}  // namespace
}  // namespace korvel
