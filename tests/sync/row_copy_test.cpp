#include "db/db_connection.h"
#include "db/db_error.h"
#include "support/free_port.h"
#include "support/test_servers.h"
#include "sync/row_copy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using test::MerkezServer;

const char* const KEveryFamilyTable =
    "CREATE OR REPLACE TABLE kopya_deneme (id INT PRIMARY KEY, ad VARCHAR(200), aciklama TEXT, "
    "kod CHAR(4), tur ENUM('a','b''c'), bayrak TINYINT(1), sayi BIGINT, isaretsiz BIGINT UNSIGNED, "
    "fiyat DECIMAL(65,30), oran DOUBLE, kucuk FLOAT, yil YEAR, gun DATE, saat TIME, an DATETIME, "
    "damga TIMESTAMP NULL DEFAULT NULL, ham VARBINARY(300), blob_ BLOB, sabit BINARY(3), bit_ BIT(10), "
    "sekil GEOMETRY NULL, veri JSON) CHARSET=utf8mb4";

std::string AllBytesHex() {
  std::string Hex;
  static constexpr char KDigits[] = "0123456789ABCDEF";
  for (int Byte = 0; Byte < 256; ++Byte) {
    Hex += KDigits[Byte >> 4];
    Hex += KDigits[Byte & 15];
  }
  return Hex;
}

std::string Checksum(TDbConnection& ADb, const std::string& ATable) {
  TDbResult Result = ADb.Open("CHECKSUM TABLE " + ATable, TResultMode::rmBuffered);
  return Result.AsString(1);
}

std::int64_t Scalar(TDbConnection& ADb, const std::string& ASql) {
  return ADb.Open(ASql, TResultMode::rmBuffered).AsInteger(0);
}

class RowCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    FSource.Connect();
    FTarget.Connect();
  }
  // Fills kopya_sayi on the source with ARows rows and creates it empty on the target.
  void MakeNumberedRows(int ARows) {
    for (TDbConnection* Db : {&FSource, &FTarget})
      Db->Execute("CREATE OR REPLACE TABLE kopya_sayi (id INT PRIMARY KEY, ad VARCHAR(20)) CHARSET=utf8mb4");
    if (ARows > 0)
      FSource.Execute("INSERT INTO kopya_sayi SELECT seq, CONCAT('satir ', seq) FROM seq_1_to_" +
                      std::to_string(ARows));
  }

  TDbConnection FSource{LocalServer().DbConfig()};
  TDbConnection FTarget{MerkezServer().DbConfig()};
};

TEST_F(RowCopy, EveryColumnFamilyArrivesUnchangedInBothQuotingModes) {
  for (const char* Mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(Mode);
    FSource.Execute(KEveryFamilyTable);
    TDbConnection Target(MerkezServer().DbConfig());
    Target.Connect();
    Target.Execute(KEveryFamilyTable);
    Target.Execute(std::string("SET SESSION sql_mode = CONCAT(@@sql_mode, ',") + Mode + "')");
    FSource.Execute(
        "INSERT INTO kopya_deneme VALUES "
        "(1, 'It''s a \\\\', CONCAT('tırnak '' \" ve NUL ', CHAR(0), ' son\\\\'), 'ĞÜŞ', 'b''c', 1, "
        "-9223372036854775808, 18446744073709551615, "
        "-99999999999999999999999999999999999.999999999999999999999999999999, 1.7976931348623157e308, "
        "-3.40282e38, 2155, '9999-12-31', '-838:59:59', '1000-01-01 00:00:00', '2038-01-19 03:14:07', "
        "X'" + AllBytesHex() + "', X'00275C220A', X'5C0027', b'1111111111', ST_GeomFromText('POINT(1 2)'), "
        "'{\"emoji\": \"😀\", \"kaçış\": \"\\\\\\\\\"}'), "
        "(2, '', '😀 Şişli 🍞', '', 'a', 0, 0, 0, "
        "99999999999999999999999999999999999.999999999999999999999999999999, -2.2250738585072014e-308, "
        "0, 1901, '1000-01-01', '838:59:59', '9999-12-31 23:59:59', NULL, X'', X'', X'000000', b'0', "
        "NULL, '[]'), "
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL)");

    TDbResult Source = FSource.Open("SELECT * FROM kopya_deneme");
    EXPECT_EQ(CopyRows(Target, "kopya_deneme", Source, [] { return false; }), 3);
    Source.Close();
    EXPECT_EQ(Checksum(Target, "kopya_deneme"), Checksum(FSource, "kopya_deneme"));
    TDbResult Bytes = Target.Open("SELECT HEX(ham), LENGTH(aciklama) FROM kopya_deneme WHERE id = 1",
                                  TResultMode::rmBuffered);
    EXPECT_EQ(Bytes.AsString(0), AllBytesHex());
    EXPECT_EQ(Bytes.AsInteger(1), Scalar(FSource, "SELECT LENGTH(aciklama) FROM kopya_deneme WHERE id = 1"));
  }
}

TEST_F(RowCopy, RowsTravelInStatementsOfAtMostAHundred) {
  struct TCase {
    int Rows;
    std::int64_t Statements;
  } Cases[] = {{250, 3}, {100, 1}, {1, 1}, {0, 0}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Rows);
    MakeNumberedRows(Case.Rows);
    const std::int64_t Before = MerkezServer().StatusCounter("Com_replace");
    TDbResult Source = FSource.Open("SELECT * FROM kopya_sayi ORDER BY id");
    EXPECT_EQ(CopyRows(FTarget, "kopya_sayi", Source, [] { return false; }), Case.Rows);
    EXPECT_EQ(MerkezServer().StatusCounter("Com_replace") - Before, Case.Statements);
    EXPECT_EQ(Scalar(FTarget, "SELECT COUNT(*) FROM kopya_sayi"), Case.Rows);
  }
}

TEST_F(RowCopy, AStopDuringTheFirstStatementEndsTheCopyAfterIt) {
  MakeNumberedRows(1000);
  // Another session holds the target table, so the first statement waits until the stop is asked.
  TDbConnection Holder(MerkezServer().DbConfig());
  Holder.Connect();
  Holder.Execute("LOCK TABLES kopya_sayi WRITE");

  std::atomic<bool> Stop{false};
  std::int32_t Written = -1;
  std::thread Copy([&] {
    TDbResult Source = FSource.Open("SELECT * FROM kopya_sayi ORDER BY id");
    Written = CopyRows(FTarget, "kopya_sayi", Source, [&] { return Stop.load(); });
  });
  const auto Deadline = std::chrono::steady_clock::now() + 20s;
  bool Waiting = false;
  while (!Waiting && std::chrono::steady_clock::now() < Deadline) {
    Waiting = Scalar(Holder, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'REPLACE INTO%'") > 0;
    std::this_thread::sleep_for(5ms);
  }
  Stop = true;
  Holder.Execute("UNLOCK TABLES");
  Copy.join();
  ASSERT_TRUE(Waiting) << "the first statement never waited";

  EXPECT_EQ(Written, 100);
  EXPECT_EQ(Scalar(FTarget, "SELECT COUNT(*) FROM kopya_sayi"), 100);
  EXPECT_EQ(Scalar(FTarget, "SELECT MAX(id) FROM kopya_sayi"), 100);
}

TEST_F(RowCopy, ASourceColumnTheTargetLacksFailsTheFirstStatement) {
  MakeNumberedRows(150);
  FTarget.Execute("ALTER TABLE kopya_sayi DROP COLUMN ad");
  TDbResult Source = FSource.Open("SELECT * FROM kopya_sayi");
  try {
    CopyRows(FTarget, "kopya_sayi", Source, [] { return false; });
    ADD_FAILURE() << "the copy succeeded";
  } catch (const TDbError& E) {
    EXPECT_NE(std::string(E.what()).find("ad"), std::string::npos) << E.what();
  }
  Source.Close();
  EXPECT_EQ(Scalar(FTarget, "SELECT COUNT(*) FROM kopya_sayi"), 0);
  // The target connection is still in step for the next statement.
  EXPECT_EQ(Scalar(FTarget, "SELECT 1"), 1);
}

// The target refuses statements longer than its max_allowed_packet; for as long as one test
// lasts it takes the server's default limit (new connections only), then the harness's again.
class TPacketLimit {
 public:
  TPacketLimit(test::TTestServer& AServer, std::int64_t ALimit)
      : FServer(AServer), FOld(FServer.Scalar("SELECT @@GLOBAL.max_allowed_packet")) {
    FServer.Exec("SET GLOBAL max_allowed_packet = " + std::to_string(ALimit));
  }
  ~TPacketLimit() { FServer.Exec("SET GLOBAL max_allowed_packet = " + FOld); }

 private:
  test::TTestServer& FServer;
  std::string FOld;
};

constexpr std::int64_t KDefaultPacketLimit = 16 * 1024 * 1024;

// Pictures of about 190 KB of every awkward byte: a hundred of them make a statement of some
// 38 MB, more than twice what the target takes.
void MakePictureRows(TDbConnection& ASource, TDbConnection& ATarget, int ARows) {
  for (TDbConnection* Db : {&ASource, &ATarget})
    Db->Execute("CREATE OR REPLACE TABLE kopya_resim (id INT PRIMARY KEY, ad VARCHAR(20), resim MEDIUMBLOB)");
  ASource.Execute("INSERT INTO kopya_resim SELECT seq, CONCAT('resim ', seq), "
                  "REPEAT(CONCAT(CHAR(0), '''\\\\', UNHEX(MD5(seq))), 10000) FROM seq_1_to_" +
                  std::to_string(ARows));
}

TEST_F(RowCopy, RowsThatOverfillAStatementGoOnInTheNextOneUnderThePacketLimit) {
  TPacketLimit Limit(MerkezServer(), KDefaultPacketLimit);
  TDbConnection Target(MerkezServer().DbConfig());
  Target.Connect();
  MakePictureRows(FSource, Target, 120);

  const std::int64_t Before = MerkezServer().StatusCounter("Com_replace");
  TDbResult Source = FSource.Open("SELECT * FROM kopya_resim ORDER BY id");
  EXPECT_EQ(CopyRows(Target, "kopya_resim", Source, [] { return false; }), 120);
  Source.Close();
  // 16 MiB holds 44 of the hex-written pictures: three statements instead of two.
  EXPECT_EQ(MerkezServer().StatusCounter("Com_replace") - Before, 3);
  EXPECT_EQ(Checksum(Target, "kopya_resim"), Checksum(FSource, "kopya_resim"));
}

TEST_F(RowCopy, ARowThatCannotFitAStatementAloneFailsNamingTableKeyAndLimit) {
  TPacketLimit Limit(MerkezServer(), KDefaultPacketLimit);
  TDbConnection Target(MerkezServer().DbConfig());
  Target.Connect();
  MakePictureRows(FSource, Target, 10);
  // 9 MB of bytes, 18 MB as a hex literal.
  FSource.Execute("UPDATE kopya_resim SET resim = REPEAT(UNHEX(MD5(id)), 590000) WHERE id = 7");

  TDbResult Source = FSource.Open("SELECT * FROM kopya_resim ORDER BY id");
  try {
    CopyRows(Target, "kopya_resim", Source, [] { return false; });
    ADD_FAILURE() << "the copy succeeded";
  } catch (const TDbError& E) {
    const std::string Message = E.what();
    for (const char* Part : {"kopya_resim", "id = 7", "max_allowed_packet = 16777216"})
      EXPECT_NE(Message.find(Part), std::string::npos) << Message;
  }
  Source.Close();
  // The rows before it went in their own statement; the connection is in step.
  EXPECT_EQ(Scalar(Target, "SELECT COUNT(*) FROM kopya_resim"), 6);
  EXPECT_EQ(Scalar(Target, "SELECT 1"), 1);
}

// A copy with more connections to the target at hand, as the engine runs it.
class SpreadCopy : public RowCopy {
 protected:
  // ABeforeLane runs on each extra connection once it is open.
  std::int32_t Copy(const std::string& ATable, const TStopPredicate& AStop,
                    std::vector<std::string>* AKeys = nullptr,
                    std::function<void(TDbConnection&)> ABeforeLane = nullptr) {
    TDbResult Source = FSource.Open("SELECT * FROM " + ATable + " ORDER BY id");
    TRowCopy Copy(FTarget, ATable, Source, AStop);
    Copy.CollectKeys("id");
    Copy.SpreadOver([ABeforeLane] {
      auto Connection = std::make_unique<TDbConnection>(MerkezServer().DbConfig());
      Connection->Connect();
      if (ABeforeLane) ABeforeLane(*Connection);
      return Connection;
    });
    const std::int32_t Written = Copy.Run();
    if (AKeys)
      for (const auto& Row : Copy.WrittenKeys()) AKeys->push_back(Row.Key);
    return Written;
  }
};

TEST_F(SpreadCopy, OnlyALongCopyOpensMoreConnectionsAndEveryRowArrivesOnce) {
  struct TCase {
    int Rows;
    std::int64_t ExtraConnections;
  } Cases[] = {{KCopyBatchSize * KCopySoloStatements, 0}, {5050, KCopyLanes - 1}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Rows);
    MakeNumberedRows(Case.Rows);
    FTarget.Execute("INSERT INTO kopya_sayi VALUES (3, 'eski'), (" + std::to_string(Case.Rows) + ", 'eski')");
    const std::int64_t Connections = MerkezServer().StatusCounter("Connections");
    const std::int64_t Statements = MerkezServer().StatusCounter("Com_replace");
    std::vector<std::string> Keys;
    EXPECT_EQ(Copy("kopya_sayi", [] { return false; }, &Keys), Case.Rows);
    EXPECT_EQ(MerkezServer().StatusCounter("Connections") - Connections, Case.ExtraConnections);
    EXPECT_EQ(MerkezServer().StatusCounter("Com_replace") - Statements, (Case.Rows + 99) / 100);
    EXPECT_EQ(Checksum(FTarget, "kopya_sayi"), Checksum(FSource, "kopya_sayi"));
    ASSERT_EQ(Keys.size(), std::size_t(Case.Rows));
    for (int I = 0; I < Case.Rows; ++I) ASSERT_EQ(Keys[std::size_t(I)], std::to_string(I + 1));
  }
}

TEST_F(SpreadCopy, AStopEndsTheCopyOnceTheStatementsInFlightAreDone) {
  MakeNumberedRows(5000);
  int Asked = 0;
  std::vector<std::string> Keys;
  const std::int32_t Written = Copy("kopya_sayi", [&] { return ++Asked == 15; }, &Keys);
  EXPECT_GE(Written, 15 * 100);
  EXPECT_LT(Written, 5000);
  EXPECT_EQ(Scalar(FTarget, "SELECT COUNT(*) FROM kopya_sayi"), Written);
  EXPECT_EQ(Scalar(FTarget, "SELECT MAX(id) FROM kopya_sayi"), Written);
  EXPECT_EQ(Keys.size(), std::size_t(Written));
}

TEST_F(SpreadCopy, AStopWhileMoreConnectionsOpenSendsNothingOnThem) {
  MakeNumberedRows(5000);
  std::atomic<bool> Stop{false};
  const std::int64_t Statements = MerkezServer().StatusCounter("Com_replace");
  // The stop arrives while the copy connects: the statement in flight is the last.
  const std::int32_t Written =
      Copy("kopya_sayi", [&] { return Stop.load(); }, nullptr, [&](TDbConnection&) { Stop = true; });
  EXPECT_EQ(Written, (KCopySoloStatements + 1) * KCopyBatchSize);
  EXPECT_EQ(MerkezServer().StatusCounter("Com_replace") - Statements, KCopySoloStatements + 1);
  EXPECT_EQ(Scalar(FTarget, "SELECT COUNT(*) FROM kopya_sayi"), Written);
}

TEST_F(SpreadCopy, AConnectionThatReadsQuotesOtherwiseCarriesNoStatement) {
  // The statements escape quotes with backslashes, as the target reads them; on a connection
  // where a backslash is an ordinary character the quote after it would end the literal.
  for (TDbConnection* Db : {&FSource, &FTarget})
    Db->Execute("CREATE OR REPLACE TABLE kopya_sayi (id INT PRIMARY KEY, ad VARCHAR(40)) CHARSET=utf8mb4");
  FSource.Execute(R"(INSERT INTO kopya_sayi SELECT seq, CONCAT('a\\', seq, '''), (b') FROM seq_1_to_3000)");
  const std::int64_t Connections = MerkezServer().StatusCounter("Connections");
  const auto OtherMode = [](TDbConnection& ALane) {
    ALane.Execute("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  };
  EXPECT_EQ(Copy("kopya_sayi", [] { return false; }, nullptr, OtherMode), 3000);
  // One more connection was tried, found to read otherwise, and the copy kept to its own.
  EXPECT_EQ(MerkezServer().StatusCounter("Connections") - Connections, 1);
  EXPECT_EQ(Checksum(FTarget, "kopya_sayi"), Checksum(FSource, "kopya_sayi"));
}

TEST_F(SpreadCopy, ATableWithAnotherUniqueKeyArrivesWholeWhateverOrderItsStatementsRunIn) {
  // The unique code runs against the primary key, so statements side by side lock across each
  // other's ranges of it; the target holds every code already, on other rows.
  const char* Create =
      "CREATE OR REPLACE TABLE kopya_kod (id INT PRIMARY KEY, kod INT NOT NULL, ad VARCHAR(20), "
      "UNIQUE KEY ux_kod (kod)) CHARSET=utf8mb4";
  FSource.Execute(Create);
  FTarget.Execute(Create);
  FSource.Execute("INSERT INTO kopya_kod SELECT seq, 100000 - seq, CONCAT('yeni ', seq) FROM seq_1_to_6000");
  FTarget.Execute("INSERT INTO kopya_kod SELECT seq, 100000 - 6001 + seq, 'eski' FROM seq_1_to_6000");
  EXPECT_EQ(Copy("kopya_kod", [] { return false; }), 6000);
  EXPECT_EQ(Checksum(FTarget, "kopya_kod"), Checksum(FSource, "kopya_kod"));
}

}  // namespace
}  // namespace korvel
