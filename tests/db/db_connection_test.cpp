#include "db/db_connection.h"
#include "db/db_error.h"
#include "support/free_port.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

using test::LocalServer;

TEST(DbConnection, ColumnsOfEveryFamilyGetTheirKind) {
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  Db.Execute(
      "CREATE OR REPLACE TABLE tur_deneme (i INT, bi BIGINT UNSIGNED, ti TINYINT(1), y YEAR, "
      "d DECIMAL(10,2), f FLOAT, db DOUBLE, v VARCHAR(10), c CHAR(3), t TEXT, e ENUM('a'), s SET('x'), "
      "j JSON, b BINARY(4), vb VARBINARY(4), bl BLOB, bt BIT(3), g GEOMETRY, da DATE, tm TIME, "
      "dt DATETIME, ts TIMESTAMP NULL) CHARSET=utf8mb4");
  const TDbFieldKind Expected[] = {
      TDbFieldKind::fkInteger, TDbFieldKind::fkInteger, TDbFieldKind::fkInteger, TDbFieldKind::fkInteger,
      TDbFieldKind::fkDecimal, TDbFieldKind::fkDecimal, TDbFieldKind::fkDecimal, TDbFieldKind::fkText,
      TDbFieldKind::fkText,    TDbFieldKind::fkText,    TDbFieldKind::fkText,    TDbFieldKind::fkText,
      TDbFieldKind::fkText,    TDbFieldKind::fkBinary,  TDbFieldKind::fkBinary,  TDbFieldKind::fkBinary,
      TDbFieldKind::fkBinary,  TDbFieldKind::fkBinary,  TDbFieldKind::fkDate,    TDbFieldKind::fkTime,
      TDbFieldKind::fkDateTime, TDbFieldKind::fkDateTime};
  TDbResult Result = Db.Open("SELECT * FROM tur_deneme");
  ASSERT_EQ(Result.FieldCount(), std::size(Expected));
  EXPECT_TRUE(Result.IsEmpty());
  for (std::size_t I = 0; I < Result.FieldCount(); ++I)
    EXPECT_EQ(Result.Fields()[I].Kind, Expected[I]) << Result.Fields()[I].Name;
  Result.Close();
  Db.Execute("DROP TABLE tur_deneme");
}

TEST(DbConnection, ValuesReadAsNumbersDateTimesAndNulls) {
  for (const TResultMode Mode : {TResultMode::rmStreamed, TResultMode::rmBuffered}) {
    TDbConnection Db(LocalServer().DbConfig());
    Db.Connect();
    TDbResult Result = Db.Open(
        "SELECT -9223372036854775808 AS Big, NULL AS Nothing, "
        "CAST('2024-02-29 13:14:15.25' AS DATETIME(3)) AS Stamp, CAST('2023-12-31' AS DATE) AS Day, "
        "CAST('0000-00-00 00:00:00' AS DATETIME) AS Zero "
        "UNION ALL SELECT 7, 'x', NULL, NULL, NULL",
        Mode);
    ASSERT_FALSE(Result.Eof());
    EXPECT_EQ(Result.AsInteger(Result.FieldIndex("big")), INT64_MIN);
    EXPECT_TRUE(Result.IsNull(Result.FieldIndex("Nothing")));
    EXPECT_EQ(Result.AsDateTime(2), MakeDateTime(2024, 2, 29, 13, 14, 15, 250));
    EXPECT_EQ(Result.AsDateTime(3), MakeDateTime(2023, 12, 31));
    EXPECT_TRUE(Result.AsDateTime(4) == KZeroDateTime || Result.IsNull(4));
    Result.Next();
    ASSERT_FALSE(Result.Eof());
    EXPECT_EQ(Result.AsInteger(0), 7);
    EXPECT_EQ(Result.AsString(1), "x");
    EXPECT_THROW(Result.AsInteger(1), TDbError);
    Result.Next();
    EXPECT_TRUE(Result.Eof());
    EXPECT_THROW(Result.FieldIndex("missing"), TDbError);
  }
}

TEST(DbConnection, ErrorsCarryTheServersMessageAndNeverThePassword) {
  const TDbConfig Good = LocalServer().DbConfig();
  TDbConfig WrongPassword = Good;
  WrongPassword.Password = "yanlis-Sifre-123";
  TDbConfig ClosedPort = Good;
  ClosedPort.Port = test::FreeClosedPort();
  TDbConfig NoDatabase = Good;
  NoDatabase.Database = "olmayan_db";

  struct TCase {
    TDbConfig Config;
    const char* MessagePart;
  } Cases[] = {{WrongPassword, "Access denied"}, {ClosedPort, "127.0.0.1"}, {NoDatabase, "olmayan_db"}};
  for (const auto& Case : Cases) {
    TDbConnection Db(Case.Config);
    try {
      Db.Connect();
      ADD_FAILURE() << "connected to " << Case.MessagePart;
    } catch (const TDbError& E) {
      EXPECT_NE(std::string(E.what()).find(Case.MessagePart), std::string::npos) << E.what();
      EXPECT_EQ(std::string(E.what()).find(WrongPassword.Password), std::string::npos) << E.what();
      EXPECT_NE(E.Code(), 0u);
    }
    EXPECT_FALSE(Db.Connected());
  }

  TDbConnection Db(Good);
  Db.Connect();
  try {
    Db.Execute("SELEC 1");
    ADD_FAILURE() << "a broken statement ran";
  } catch (const TDbError& E) {
    EXPECT_NE(std::string(E.what()).find("SQL syntax"), std::string::npos) << E.what();
  }
  // A failed statement leaves the connection usable.
  EXPECT_TRUE(Db.Connected());
  EXPECT_EQ(Db.Open("SELECT 5", TResultMode::rmBuffered).AsInteger(0), 5);
}

// The client library keeps 16 bits of a port: a number outside 1-65535 would quietly reach
// another server, here the real one behind port + 65536.
TEST(DbConnection, APortOutsideTheTcpRangeIsRefusedBeforeAnyConnection) {
  const TDbConfig Good = LocalServer().DbConfig();
  for (const std::int32_t Port : {Good.Port + 65536, Good.Port - 65536, 0, -1, 65536}) {
    TDbConfig Config = Good;
    Config.Port = Port;
    TDbConnectOptions Options;
    Options.Label = "Local";
    TDbConnection Db(Config, Options);
    try {
      Db.Connect();
      ADD_FAILURE() << "connected through port " << Port;
    } catch (const TDbError& E) {
      EXPECT_EQ(std::string(E.what()),
                "Local DB: Geçersiz port: " + std::to_string(Port) + " (1 ile 65535 arasında olmalı)");
    }
    EXPECT_FALSE(Db.Connected());
  }
  TDbConfig Highest = Good;
  Highest.Port = 65535;  // the highest port is a port: whatever happens there, it is not refused as none
  TDbConnection Db(Highest);
  try {
    Db.Connect();
  } catch (const TDbError& E) {
    EXPECT_EQ(std::string(E.what()).find("Geçersiz port"), std::string::npos) << E.what();
  }
}

TEST(DbConnection, AConnectionTheServerDroppedReportsItselfClosedAndConnectsAgain) {
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  const std::int64_t Id = Db.Open("SELECT CONNECTION_ID()", TResultMode::rmBuffered).AsInteger(0);
  TDbConnection Killer(LocalServer().DbConfig());
  Killer.Connect();
  Killer.Execute("KILL CONNECTION " + std::to_string(Id));

  EXPECT_THROW(Db.Execute("DO 1"), TDbError);
  EXPECT_FALSE(Db.Connected());
  Db.Connect();
  EXPECT_EQ(Db.Open("SELECT 1", TResultMode::rmBuffered).AsInteger(0), 1);
}

// Freeing a streamed result reads its remaining rows; abandoning one that is not at its end cuts
// the connection instead, and only then.
TEST(DbConnection, AbandoningAnUnfinishedStreamCutsTheConnectionInsteadOfReadingTheRest) {
  TDbConnection Monitor(LocalServer().DbConfig());
  Monitor.Connect();
  auto BytesSent = [&] {
    return Monitor.Open("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                        "WHERE VARIABLE_NAME = 'BYTES_SENT'",
                        TResultMode::rmBuffered)
        .AsInteger(0);
  };
  constexpr std::int64_t KStreamBytes = 400'000'000;  // what reading it to the end would send
  const std::string Big = "SELECT seq, REPEAT('x', 400) FROM seq_1_to_1000000";
  const std::string Small = "SELECT seq FROM seq_1_to_3";
  struct TCase {
    const char* Name;
    const std::string& Sql;
    TResultMode Mode;
    int RowsRead;
    bool StaysConnected;
  } Cases[] = {
      {"unfinished stream", Big, TResultMode::rmStreamed, 2, false},
      {"finished stream", Small, TResultMode::rmStreamed, 3, true},
      {"buffered", Small, TResultMode::rmBuffered, 1, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TDbConnection Db(LocalServer().DbConfig());
    Db.Connect();
    const std::int64_t Before = BytesSent();
    TDbResult Result = Db.Open(Case.Sql, Case.Mode);
    for (int I = 0; I < Case.RowsRead; ++I) Result.Next();
    Db.Abandon(Result);
    EXPECT_TRUE(Result.Eof());
    EXPECT_EQ(Db.Connected(), Case.StaysConnected);
    EXPECT_LT(BytesSent() - Before, KStreamBytes / 4);
    Db.Connect();
    EXPECT_EQ(Db.Open("SELECT 5", TResultMode::rmBuffered).AsInteger(0), 5);
  }
}

TEST(DbConnection, TextTravelsAsFourByteUtf8) {
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  const std::string Text = "Şeker 😀 çay";
  TDbResult Result =
      Db.Open("SELECT '" + Db.EscapeString(Text) + "' AS T, @@character_set_client AS C", TResultMode::rmBuffered);
  EXPECT_EQ(Result.AsString(0), Text);
  EXPECT_EQ(Result.AsString(1), "utf8mb4");
  EXPECT_FALSE(Db.ServerVersion().empty());
}

}  // namespace
}  // namespace korvel
