#include "db/db_connection.h"
#include "db/db_error.h"
#include "support/free_port.h"
#include "support/test_servers.h"
#include "db/sql_literal.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using test::LocalServer;

TEST(FormatSqlValue, EveryKindGetsItsLiteral) {
  struct TCase {
    const char* Expression;
    const char* Expected;
  } Cases[] = {
      {"NULL", "NULL"},
      {"CAST(NULL AS CHAR)", "NULL"},
      {"'It''s'", "'It\\'s'"},
      {"'a\\\\'", "'a\\\\'"},
      {"''", "''"},
      {"'Şeker 😀'", "'Şeker 😀'"},
      {"CAST(12.5 AS DECIMAL(4,1))", "12.5"},
      {"CAST('-99999999999999999999999999999999999.999999999999999999999999999999' AS DECIMAL(65,30))",
       "-99999999999999999999999999999999999.999999999999999999999999999999"},
      {"CAST(0.1 AS DOUBLE)", "0.1"},
      {"-42", "-42"},
      {"CAST(18446744073709551615 AS UNSIGNED)", "18446744073709551615"},
      {"FALSE", "0"},
      {"CAST('2024-02-29' AS DATE)", "'2024-02-29'"},
      {"CAST('2024-02-29 23:59:59.999' AS DATETIME(3))", "'2024-02-29 23:59:59'"},
      {"CAST('-838:59:59.5' AS TIME(1))", "'-838:59:59'"},
      {"CAST('100:00:00' AS TIME)", "'100:00:00'"},
      {"X'00FF27'", "X'00FF27'"},
      {"CAST('' AS BINARY)", "X''"},
      {"b'101'", "X'05'"},
  };
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  for (const auto& Case : Cases) {
    TDbResult Result = Db.Open(std::string("SELECT ") + Case.Expression, TResultMode::rmBuffered);
    EXPECT_EQ(FormatSqlValue(Result, 0, Db), Case.Expected) << Case.Expression;
  }
}

TEST(FormatSqlValue, TextFollowsTheTargetsQuotingMode) {
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  Db.Execute("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  TDbResult Result = Db.Open("SELECT 'It''s \\ x'", TResultMode::rmBuffered);
  EXPECT_EQ(Result.AsString(0), "It's \\ x");
  EXPECT_EQ(FormatSqlValue(Result, 0, Db), "'It''s \\ x'");
}

TEST(QuoteIdentifier, BackticksAreDoubled) {
  EXPECT_EQ(QuoteIdentifier("urunler"), "`urunler`");
  EXPECT_EQ(QuoteIdentifier("a`b"), "`a``b`");
  EXPECT_EQ(QuoteIdentifier(""), "``");
}

}  // namespace
}  // namespace korvel
