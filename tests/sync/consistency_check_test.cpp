#include "support/free_port.h"
#include "sync/check_fixture.h"
#include "sync/row_checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

using test::CheckTest;
using test::LocalServer;
using test::MerkezServer;
using M = TSyncMode;

class ConsistencyCheck : public CheckTest {};

TEST_F(ConsistencyCheck, EqualTablesMatchWhateverTheirChangeTimesAndSentStates) {
  MerkezServer().Exec("UPDATE urunler SET guncelleme_tarihi = guncelleme_tarihi + INTERVAL 1 DAY WHERE id < 20");
  const TCheckReport Report = Check(M::smBoth, M::smToMerkez);
  ASSERT_EQ(Report.Tables.size(), 2u);
  for (const TTableReport& Table : Report.Tables) EXPECT_EQ(Found(Table), "L: M: D:") << Table.Table;
  EXPECT_EQ(Report.Tables[0].LocalRows, 40);
  EXPECT_EQ(Report.Tables[0].MerkezRows, 40);
  EXPECT_EQ(Report.Tables[1].LocalRows, 30);
  EXPECT_EQ(Report.ExitCode(), 0);
  EXPECT_EQ(Report.Lines().back().rfind("Tutarlılık denetimi: fark yok (", 0), 0u) << Report.Lines().back();
}

// Each case makes one kind of difference on an otherwise equal products table.
TEST_F(ConsistencyCheck, FindsEveryKindOfDifferenceInProducts) {
  struct TCase {
    const char* Name;
    const char* LocalSql;
    const char* MerkezSql;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"changed at the branch with its stamp kept",
       "UPDATE urunler SET fiyat = 99, guncelleme_tarihi = guncelleme_tarihi WHERE id = 3", "", "L: M: D:3"},
      {"deleted at Merkez", "", "DELETE FROM urunler WHERE id = 8", "L:8 M: D:"},
      {"added at Merkez, inside and past Local's keys", "",
       "INSERT INTO urunler (id, barkod, urun_adi) VALUES (41, 'b', 'yeni'), (9000, 'c', 'uzak')", "L: M:41,9000 D:"},
      {"one byte of a BLOB", "UPDATE urunler SET resim = X'00FF01' WHERE id = 12",
       "UPDATE urunler SET resim = X'00FF02' WHERE id = 12", "L: M: D:12"},
      {"NULL against an empty text", "UPDATE urunler SET aciklama = NULL WHERE id = 14",
       "UPDATE urunler SET aciklama = '' WHERE id = 14", "L: M: D:14"},
      {"NULL against the text NULL", "UPDATE urunler SET aciklama = NULL WHERE id = 15",
       "UPDATE urunler SET aciklama = 'NULL' WHERE id = 15", "L: M: D:15"},
      {"a float in its last digits", "UPDATE urunler SET stok_miktari = 0.1e0 + 0.2e0 WHERE id = 16",
       "UPDATE urunler SET stok_miktari = 0.3e0 WHERE id = 16", "L: M: D:16"},
      {"letter case under a case-insensitive collation", "UPDATE urunler SET urun_adi = 'elma' WHERE id = 21",
       "UPDATE urunler SET urun_adi = 'ELMA' WHERE id = 21", "L: M: D:21"},
      {"a text's separator moved into the next column",
       "UPDATE urunler SET aciklama = 'x#', kategori = 'y' WHERE id = 17",
       "UPDATE urunler SET aciklama = 'x', kategori = '#y' WHERE id = 17", "L: M: D:17"},
      {"a NULL number against the next column's value",
       "UPDATE urunler SET kategori_id = NULL, birim = '5' WHERE id = 18",
       "UPDATE urunler SET kategori_id = 5, birim = '' WHERE id = 18", "L: M: D:18"},
      {"a TIMESTAMP", "", "UPDATE urunler SET olusturma_zamani = olusturma_zamani + INTERVAL 1 SECOND WHERE id = 30",
       "L: M: D:30"},
      {"the first and the last key", "UPDATE urunler SET fiyat = 0 WHERE id IN (1, 40)", "", "L: M: D:1,40"},
      {"a chunk's edge and the chunk after it", "UPDATE urunler SET kategori = 'x' WHERE id IN (7, 8)", "",
       "L: M: D:7,8"},
      {"the branch's table empty", "DELETE FROM urunler WHERE id > 2", "", "L: M:3,4,5,6,7,8,9,10,11,12 D:"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    SetUp();
    if (*Case.LocalSql) FLocal.Execute(Case.LocalSql);
    if (*Case.MerkezSql) FMerkez.Execute(Case.MerkezSql);
    const TCheckReport Report = Check(M::smBoth, M::smDisabled);
    ASSERT_EQ(Report.Tables.size(), 1u);
    EXPECT_EQ(Found(Report.Tables[0]), Case.Expected);
    EXPECT_EQ(Report.ExitCode(), 1);
  }
  // The last case: 38 rows only on Merkez, ten of them named.
  EXPECT_EQ(Check(M::smBoth, M::smDisabled).Tables[0].OnlyMerkez.Count, 38);
}

// A column kept in another character set on one side: the same characters match, letter case
// still counts.
TEST_F(ConsistencyCheck, ComparesTextByItsCharactersAcrossCharacterSets) {
  FLocal.Execute(
      "ALTER TABLE urunler MODIFY kategori VARCHAR(100) CHARACTER SET latin1 COLLATE latin1_general_ci NULL");
  for (TDbConnection* Db : {&FLocal, &FMerkez}) Db->Execute("UPDATE urunler SET kategori = 'Çay ve kahve'");
  FMerkez.Execute("UPDATE urunler SET kategori = 'çay ve kahve' WHERE id = 5");
  const TCheckReport Report = Check(M::smFromMerkez, M::smDisabled);
  ASSERT_EQ(Report.Tables.size(), 1u);
  EXPECT_EQ(Found(Report.Tables[0]), "L: M: D:5");
}

// Both forms of the row checksum (the second for servers without CRC32C) give equal rows equal
// checksums and tell NULL from an empty text.
TEST_F(ConsistencyCheck, BothRowChecksumsTellRowsApart) {
  FLocal.Execute("UPDATE urunler SET aciklama = NULL WHERE id = 14");
  FMerkez.Execute("UPDATE urunler SET aciklama = '' WHERE id = 14");
  const TDbResult Fields = FLocal.Open("SELECT * FROM urunler LIMIT 0", TResultMode::rmBuffered);
  const auto Columns = DescribeChecksumColumns(Fields.Fields(), FLocal, FMerkez, "urunler", {"guncelleme_tarihi"});
  for (const bool Fast : {true, false}) {
    SCOPED_TRACE(Fast);
    const auto Row = [&](TDbConnection& ADb, int AId) {
      const std::string Sql = fmt::format("SELECT {} FROM urunler WHERE id = {}", RowChecksumSql(Columns, Fast), AId);
      return ADb.Open(Sql, TResultMode::rmBuffered).AsString(0);
    };
    EXPECT_EQ(Row(FLocal, 13), Row(FMerkez, 13));
    EXPECT_NE(Row(FLocal, 14), Row(FMerkez, 14));
    EXPECT_NE(Row(FLocal, 13), Row(FLocal, 12));
  }
}

// The key range is cut by arithmetic for whole-number keys, by Local's keys for the rest: keys
// at the ends of their type's range, past the signed range, with wide gaps and dense runs (a
// chunk grown over a gap then holds far more rows than a chunk should) are all compared.
TEST_F(ConsistencyCheck, ComparesTablesWithAnyKindOfKey) {
  struct TCase {
    const char* Name;
    const char* KeyType;
    std::vector<std::string> Keys;  // on both sides
    const char* Differing;          // changed on Local
    const char* OnlyLocal;          // deleted at Merkez
    const char* OnlyMerkez;         // added at Merkez
  };
  std::vector<std::string> Gaps{"-9223372036854775808", "-5", "0", "9223372036854775807"};
  for (int Key = 1000000; Key < 1000100; ++Key) Gaps.push_back(std::to_string(Key));  // a dense run
  const TCase Cases[] = {
      {"whole numbers over their whole range", "BIGINT", Gaps, "1000050", "-5", "7"},
      {"whole numbers at both ends", "BIGINT", Gaps, "9223372036854775807", "-9223372036854775808", "1000100"},
      {"whole numbers past the signed range",
       "BIGINT UNSIGNED",
       {"1", "2", "3", "9223372036854775808", "18446744073709551614", "18446744073709551615"},
       "18446744073709551615",
       "2",
       "9223372036854775809"},
      {"texts", "VARCHAR(20)", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "c", "j", "ca"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (TDbConnection* Db : {&FLocal, &FMerkez}) {
      Db->Execute("DROP TABLE IF EXISTS olcu");
      Db->Execute(fmt::format("CREATE TABLE olcu (k {} NOT NULL PRIMARY KEY, v VARCHAR(20) NOT NULL)", Case.KeyType));
      for (const std::string& Key : Case.Keys) Db->Execute(fmt::format("INSERT INTO olcu VALUES ('{}', 'x')", Key));
    }
    FLocal.Execute(fmt::format("UPDATE olcu SET v = 'y' WHERE k = '{}'", Case.Differing));
    FMerkez.Execute(fmt::format("DELETE FROM olcu WHERE k = '{}'", Case.OnlyLocal));
    FMerkez.Execute(fmt::format("INSERT INTO olcu VALUES ('{}', 'x')", Case.OnlyMerkez));
    TTableCheck TableCheck(FLocal, FMerkez, {"olcu", M::smFromMerkez, false, {}}, std::chrono::milliseconds(0),
                           FOptions);
    const TTableReport Report = TableCheck.Run();
    EXPECT_EQ(Found(Report), fmt::format("L:{} M:{} D:{}", Case.OnlyLocal, Case.OnlyMerkez, Case.Differing));
    EXPECT_EQ(Report.LocalRows, std::int64_t(Case.Keys.size()));
  }
}

// Merkez holds every branch's sales: each branch compares its own ids, and rows that only Merkez
// holds are another branch's, not a difference. The sent state is the branch's own.
TEST_F(ConsistencyCheck, ComparesEachBranchsOwnSales) {
  // The second branch: a database of its own beside the first's.
  LocalServer().Exec("CREATE DATABASE IF NOT EXISTS sube2");
  LocalServer().Exec("DROP TABLE IF EXISTS sube2.satislar");
  LocalServer().Exec("CREATE TABLE sube2.satislar LIKE korveldb.satislar");
  TDbConfig Branch2 = LocalServer().DbConfig();
  Branch2.Database = "sube2";
  test::AddSatislar(FMerkez, 100, 110, "2026-01-05 12:00:00", "NULL", "'2026-01-05 12:00:00'");
  FMerkez.Execute(test::KSameSales);
  TDbConnection Second(Branch2);
  Second.Connect();
  test::AddSatislar(Second, 100, 110, "2026-01-05 12:00:00", "1", "'2026-01-05 12:00:00'");
  Second.Execute(test::KSameSales);
  FMerkez.Execute("DELETE FROM satislar WHERE id = 7");                  // lost on the way
  FLocal.Execute("UPDATE satislar SET toplam_tutar = 1 WHERE id = 12");  // changed after it was sent
  Second.Execute("UPDATE satislar SET musteri_notu = 'iade' WHERE id = 105");

  const TCheckReport First = Check(M::smDisabled, M::smToMerkez);
  ASSERT_EQ(First.Tables.size(), 1u);
  EXPECT_EQ(Found(First.Tables[0]), "L:7 M: D:12");
  EXPECT_EQ(First.Tables[0].MerkezRows, 29);

  TAppConfig Config = Settings(M::smDisabled, M::smToMerkez);
  Config.Local = Branch2;
  const TCheckReport Other = RunConsistencyCheck(Config, FApp.Logger(), nullptr, FOptions);
  ASSERT_EQ(Other.Tables.size(), 1u);
  EXPECT_EQ(Found(Other.Tables[0]), "L: M: D:105");

  // A repair never writes a branch's sale over Merkez's row of the same id, which may be another
  // branch's: each branch's differing sales go back to its push, the one copy that knows which
  // sales on Merkez are the branch's own. Merkez's rows stay as they were.
  Check(M::smDisabled, M::smToMerkez, true);
  FOptions.Repair = true;
  RunConsistencyCheck(Config, FApp.Logger(), nullptr, FOptions);
  FOptions.Repair = false;
  EXPECT_EQ(LocalServer().Scalar("SELECT sync_durumu FROM korveldb.satislar WHERE id = 12"), "0");
  EXPECT_EQ(LocalServer().Scalar("SELECT sync_durumu FROM sube2.satislar WHERE id = 105"), "0");
  EXPECT_NE(MerkezServer().Scalar("SELECT toplam_tutar FROM satislar WHERE id = 12"), "1.00");
  EXPECT_EQ(MerkezServer().Scalar("SELECT musteri_notu FROM satislar WHERE id = 105"), "");
  EXPECT_EQ(Found(Check(M::smDisabled, M::smToMerkez).Tables[0]), "L:7 M: D:12");
  EXPECT_EQ(Found(RunConsistencyCheck(Config, FApp.Logger(), nullptr, FOptions).Tables[0]), "L: M: D:105");
}

// A repair from Merkez never replaces a sale the branch has not sent yet (a correction at the
// till, or a sale whose id another branch's sale holds on Merkez), in any direction that pulls.
TEST_F(ConsistencyCheck, ARepairFromMerkezKeepsTheBranchsUnsentSales) {
  for (const M Mode : {M::smFromMerkez, M::smBoth}) {
    SCOPED_TRACE(static_cast<int>(Mode));
    SetUp();
    FLocal.Execute(
        "UPDATE satislar SET toplam_tutar = 7, sync_durumu = 0, guncelleme_tarihi = "
        "'2026-01-05 12:00:00' WHERE id = 4");
    FLocal.Execute("UPDATE satislar SET toplam_tutar = 8, guncelleme_tarihi = '2026-01-05 12:00:00' WHERE id = 5");
    Check(M::smDisabled, Mode, true);
    EXPECT_EQ(FLocal.Open("SELECT toplam_tutar FROM satislar WHERE id = 4", TResultMode::rmBuffered).AsString(0),
              "7.00");
    // A sent sale that differs is Merkez's to decide: it is repaired.
    EXPECT_EQ(FLocal.Open("SELECT toplam_tutar FROM satislar WHERE id = 5", TResultMode::rmBuffered).AsString(0),
              "12.50");
  }
}

TEST_F(ConsistencyCheck, SaysWhyItCouldNotCompare) {
  struct TCase {
    const char* Name;
    const char* MerkezSql;
    bool Unreachable;
    const char* Reason;
  };
  const TCase Cases[] = {
      {"a table without a primary key", "ALTER TABLE urunler MODIFY id INT NOT NULL, DROP PRIMARY KEY", false,
       "urunler tablosunun Merkez'de birincil anahtarı yok"},
      {"a missing table", "DROP TABLE satislar", false, "satislar"},
      {"no server", "", true, "Merkez DB"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    SetUp();
    if (*Case.MerkezSql) FMerkez.Execute(Case.MerkezSql);
    TAppConfig Config = Settings(M::smBoth, M::smToMerkez);
    if (Case.Unreachable) Config.Merkez.Port = test::FreeClosedPort();
    const TCheckReport Report = RunConsistencyCheck(Config, FApp.Logger(), nullptr, FOptions);
    EXPECT_EQ(Report.ExitCode(), 2);
    const std::string Text = Printed(Report);
    EXPECT_NE(Text.find(Case.Reason), std::string::npos) << Text;
  }
}

// A difference is read again after the pause: one that the sync (or the till) settles meanwhile
// is not reported, one that stays is.
TEST_F(ConsistencyCheck, ReportsOnlyWhatStillDiffersAfterThePause) {
  FLocal.Execute("UPDATE urunler SET fiyat = 99 WHERE id IN (3, 25)");
  FLocal.Execute("UPDATE satislar SET toplam_tutar = 5 WHERE id = 4");
  FLocal.Execute("UPDATE satislar SET toplam_tutar = 6 WHERE id = 9");
  int Pauses = 0;
  FOptions.RecheckPause = std::chrono::milliseconds(200);
  FOptions.Pause = [&](std::chrono::milliseconds AWait) {
    ++Pauses;
    EXPECT_GT(AWait.count(), 0);
    EXPECT_LE(AWait.count(), 200);
    if (Pauses == 1) {
      // The sync brings product 3; the till changes product 25 once more.
      FMerkez.Execute("UPDATE urunler SET fiyat = 99 WHERE id = 3");
      FLocal.Execute("UPDATE urunler SET fiyat = 98 WHERE id = 25");
    } else {
      FMerkez.Execute("UPDATE satislar SET toplam_tutar = 5 WHERE id = 4");  // the push brings sale 4
    }
  };
  const TCheckReport Report = Check(M::smBoth, M::smToMerkez);
  EXPECT_EQ(Pauses, 2);  // once per table with suspects
  ASSERT_EQ(Report.Tables.size(), 2u);
  EXPECT_EQ(Found(Report.Tables[0]), "L: M: D:25");
  EXPECT_EQ(Found(Report.Tables[1]), "L: M: D:9");
}

// A repair copies each differing row in the table's direction (both ways: the newer one, a tie
// to Merkez's), names the rows on one side only and deletes nothing; a check afterwards finds
// only those.
TEST_F(ConsistencyCheck, RepairCopiesInTheTablesDirectionAndNamesOneSidedRows) {
  struct TCase {
    TSyncMode Mode;
    // fiyat of products 3, 5 and 7 on Local afterwards, and on Merkez
    const char* Local;
    const char* Merkez;
  };
  const TCase Cases[] = {
      {M::smFromMerkez, "3.75,6.25,8.75", "3.75,6.25,8.75"},
      {M::smToMerkez, "33.00,55.00,77.00", "33.00,55.00,77.00"},
      {M::smBoth, "33.00,6.25,8.75", "33.00,6.25,8.75"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(int(Case.Mode));
    SetUp();
    // 3: changed later at the branch; 5: changed at the branch but later at Merkez; 7: changed at
    // the branch with its stamp kept (a tie).
    FLocal.Execute("UPDATE urunler SET fiyat = 33, guncelleme_tarihi = '2026-01-03 10:00:00' WHERE id = 3");
    FLocal.Execute("UPDATE urunler SET fiyat = 55, guncelleme_tarihi = '2026-01-03 10:00:00' WHERE id = 5");
    FMerkez.Execute("UPDATE urunler SET fiyat = 6.25, guncelleme_tarihi = '2026-01-04 10:00:00' WHERE id = 5");
    FLocal.Execute("UPDATE urunler SET fiyat = 77, guncelleme_tarihi = guncelleme_tarihi WHERE id = 7");
    FMerkez.Execute("DELETE FROM urunler WHERE id = 8");
    FMerkez.Execute("INSERT INTO urunler (id, barkod, urun_adi) VALUES (50, 'b', 'yeni')");

    const TCheckReport Repaired = Check(Case.Mode, M::smDisabled, true);
    ASSERT_EQ(Repaired.Tables.size(), 1u);
    EXPECT_EQ(Found(Repaired.Tables[0]), "L:8 M:50 D:");
    EXPECT_EQ(Repaired.Tables[0].CopiedToLocal + Repaired.Tables[0].CopiedToMerkez, 3);
    EXPECT_EQ(Repaired.ExitCode(), 1);
    EXPECT_EQ(test::Ids(FLocal, "urunler WHERE id IN (3, 5, 7)"), "3,5,7");
    EXPECT_EQ(LocalServer().Scalar("SELECT GROUP_CONCAT(fiyat ORDER BY id) FROM urunler WHERE id IN (3, 5, 7)"),
              Case.Local);
    EXPECT_EQ(MerkezServer().Scalar("SELECT GROUP_CONCAT(fiyat ORDER BY id) FROM urunler WHERE id IN (3, 5, 7)"),
              Case.Merkez);
    const TCheckReport After = Check(Case.Mode, M::smDisabled);
    EXPECT_EQ(Found(After.Tables[0]), "L:8 M:50 D:");
    const std::string Text = Printed(Repaired);
    EXPECT_NE(Text.find("yalnız Local'de: 8"), std::string::npos) << Text;
    EXPECT_NE(Text.find("yalnız Merkez'de: 50"), std::string::npos) << Text;
    EXPECT_NE(Text.find("silinmedi"), std::string::npos) << Text;
  }
}

// Both ways, the newer row is told on one clock: a branch whose clock runs ahead has its change
// times moved back by the offset before they are compared.
TEST_F(ConsistencyCheck, BothWaysTellsTheNewerRowOnMerkezsClock) {
  struct TCase {
    std::chrono::minutes LocalAhead;
    const char* Winner;  // fiyat of product 3 on both sides afterwards
  };
  const TCase Cases[] = {{std::chrono::minutes(0), "33.00"}, {std::chrono::minutes(5), "3.75"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.LocalAhead.count());
    SetUp();
    // Local's change came 2 minutes after Merkez's by the stamps, 3 minutes before it in truth
    // when Local's clock runs 5 minutes ahead.
    FLocal.Execute("UPDATE urunler SET fiyat = 33, guncelleme_tarihi = '2026-01-03 10:02:00' WHERE id = 3");
    FMerkez.Execute(
        "UPDATE urunler SET fiyat = 3.75, urun_adi = 'x', guncelleme_tarihi = '2026-01-03 10:00:00' WHERE id = 3");
    for (TDbConnection* Db : {&FLocal, &FMerkez}) Db->Execute("SET time_zone = '+00:00'");
    TCheckOptions Options = FOptions;
    Options.Repair = true;
    TTableCheck TableCheck(FLocal, FMerkez, {"urunler", M::smBoth, false, {"guncelleme_tarihi"}}, Case.LocalAhead,
                           Options);
    const TTableReport Report = TableCheck.Run();
    EXPECT_EQ(Found(Report), "L: M: D:");
    EXPECT_EQ(LocalServer().Scalar("SELECT fiyat FROM urunler WHERE id = 3"), Case.Winner);
    EXPECT_EQ(MerkezServer().Scalar("SELECT fiyat FROM urunler WHERE id = 3"), Case.Winner);
  }
}

}  // namespace
}  // namespace korvel
