// Branches of a chain against one Merkez: which version of a row wins, what reaches whom, whose
// sale Merkez keeps, and what a pass with nothing to do writes.
#include "support/sample_data.h"
#include "support/test_app_folder.h"
#include "support/test_servers.h"
#include "sync/log_capture.h"
#include "sync/sync_engine.h"
#include "sync/table_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace korvel {
namespace {

using test::LocalServer;
using test::MerkezServer;

// One branch: its own database on the Local server, its own program folder and engine.
class TBranch {
 public:
  // An account of the branch server's own, in place of the administrator's.
  struct TAccount {
    std::string User;
    std::string Password;
  };

  TBranch(const std::string& ADatabase, const TDbConfig& AMerkez, TSyncMode AUrunler, TSyncMode ASatislar,
          const std::optional<TAccount>& ALocalAccount = std::nullopt) {
    LocalServer().Exec("DROP DATABASE IF EXISTS " + ADatabase);
    LocalServer().Exec("CREATE DATABASE " + ADatabase);
    for (const char* Table : {"urunler", "satislar"})
      LocalServer().Exec("CREATE TABLE " + ADatabase + "." + Table + " LIKE korveldb." + Table);
    TAppConfig Config = FApp.ConfigManager().GetDefaultConfig();
    Config.Local = LocalServer().DbConfig();
    Config.Local.Database = ADatabase;
    if (ALocalAccount) {
      LocalServer().Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON " + ADatabase + ".* TO '" + ALocalAccount->User +
                         "'@'127.0.0.1'");
      Config.Local.User = ALocalAccount->User;
      Config.Local.Password = ALocalAccount->Password;
    }
    Config.Merkez = AMerkez;
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = AUrunler;
    Config.Sync.Satislar = ASatislar;
    FApp.ConfigManager().SetConfig(Config);
    EXPECT_TRUE(FApp.ConfigManager().SaveConfig());
    Db = std::make_unique<TDbConnection>(Config.Local);
    Db->Connect();
    Restart();
  }

  // One pass of the running engine; fails the test when the pass did not complete.
  void Pass() {
    Log.Clear();
    FEngine->RunPass();
    EXPECT_TRUE(Log.Has("--- Sync tamamlandı ---")) << Log.Messages().back();
  }
  // The service stopped and started again: what the engine learnt is gone, the files stay.
  void Restart() {
    FEngine.reset();
    FEngine = std::make_unique<TSyncEngine>(FApp.Services());
  }
  // As if the last successful pass had been at AMerkezTime.
  void SetLastSync(TDateTime AMerkezTime) { FApp.ConfigManager().SetState({AMerkezTime, "Basarili"}); }
  // The number of the done line starting with APrefix, or -1.
  int Done(const std::string& APrefix) const {
    for (const auto& Message : Log.Messages())
      if (Message.rfind(APrefix, 0) == 0) return std::stoi(Message.substr(APrefix.size()));
    return -1;
  }
  std::string Errors() const {
    std::string Text;
    for (const auto& Line : Log.Lines())
      if (Line.Level == TLogLevel::llError) Text += Line.Message + "\n";
    return Text;
  }

 private:
  test::TTestAppFolder FApp;

 public:
  test::TLogCapture Log{FApp.Logger()};
  std::unique_ptr<TDbConnection> Db;

 private:
  std::unique_ptr<TSyncEngine> FEngine;
};

class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    MerkezServer().ResetSchema();
    FMerkez.Connect();
  }
  std::string Price(TDbConnection& ADb, int AId) {
    return ADb.Open("SELECT fiyat FROM urunler WHERE id = " + std::to_string(AId), TResultMode::rmBuffered).AsString(0);
  }
  // Rows changed in the synced tables on both servers, by the servers' own table statistics.
  std::int64_t RowsWritten() {
    std::int64_t Sum = 0;
    for (auto* Server : {&LocalServer(), &MerkezServer()}) {
      Server->Exec("SET GLOBAL userstat = 1");
      const std::string Changed = Server->Scalar(
          "SELECT SUM(ROWS_CHANGED) FROM information_schema.TABLE_STATISTICS WHERE TABLE_NAME IN ('urunler', "
          "'satislar')");
      Sum += Changed.empty() ? 0 : std::stoll(Changed);
    }
    return Sum;
  }
  // Copy statements (REPLACE ... SELECT) run on both servers so far.
  std::int64_t CopyStatements() {
    std::int64_t Sum = 0;
    for (auto* Server : {&LocalServer(), &MerkezServer()})
      Sum += std::stoll(Server->Scalar(
          "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'COM_REPLACE_SELECT'"));
    return Sum;
  }
  // A Merkez account without the PROCESS privilege: it cannot see others' open transactions.
  TDbConfig MerkezWithoutProcess() {
    MerkezServer().Exec("CREATE OR REPLACE USER 'sube'@'127.0.0.1' IDENTIFIED BY 'sube-parola'");
    MerkezServer().Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON korveldb.* TO 'sube'@'127.0.0.1'");
    TDbConfig Config = MerkezServer().DbConfig();
    Config.User = "sube";
    Config.Password = "sube-parola";
    return Config;
  }

  TDbConnection FMerkez{MerkezServer().DbConfig()};
};

TEST_F(Chain, ALaterBranchEditInBothWaysSurvivesTheReachBack) {
  enum TSituation { siProcess, siNoProcess, siRestart, siOpenReadOnMerkez };
  struct TCase {
    const char* Name;
    TSituation Situation;
  } Cases[] = {{"with PROCESS", siProcess},
               {"without PROCESS", siNoProcess},
               {"after a restart", siRestart},
               {"with a read transaction open on Merkez", siOpenReadOnMerkez}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    MerkezServer().ResetSchema();
    TBranch B("sube_b", Case.Situation == siNoProcess ? MerkezWithoutProcess() : MerkezServer().DbConfig(),
              TSyncMode::smBoth, TSyncMode::smDisabled);
    test::AddUrunler(FMerkez, 1, 3, "2024-01-01 10:00:00");
    B.Pass();
    // Merkez sets the price to 50; it reaches the branch.
    FMerkez.Execute("UPDATE urunler SET fiyat = 50, guncelleme_tarihi = NOW() WHERE id = 2");
    B.Pass();
    ASSERT_EQ(Price(*B.Db, 2), "50.00");
    // Later the branch sets 60 (two seconds on: change times have whole seconds).
    B.Db->Execute("UPDATE urunler SET fiyat = 60, guncelleme_tarihi = NOW() + INTERVAL 2 SECOND WHERE id = 2");
    std::unique_ptr<TDbConnection> Reader;
    if (Case.Situation == siOpenReadOnMerkez) {
      Reader = std::make_unique<TDbConnection>(MerkezServer().DbConfig());
      Reader->Connect();
      Reader->Execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
      Reader->Open("SELECT COUNT(*) FROM urunler", TResultMode::rmBuffered);
    }
    if (Case.Situation == siRestart) B.Restart();
    B.Pass();
    EXPECT_EQ(B.Done("Ürünler alındı: "), 0);
    EXPECT_EQ(B.Done("Ürünler gönderildi: "), 1);
    EXPECT_EQ(Price(*B.Db, 2), "60.00");
    EXPECT_EQ(Price(FMerkez, 2), "60.00");
    // The version Merkez now holds comes back to the branch without a write.
    B.Pass();
    EXPECT_EQ(B.Done("Ürünler alındı: "), 0);
    EXPECT_EQ(B.Done("Ürünler gönderildi: "), 0);
    EXPECT_EQ(test::Content(*B.Db, "urunler"), test::Content(FMerkez, "urunler"));
  }
}

TEST_F(Chain, ASaleCorrectedAtTheTillAfterItWasSentTravelsAndIsNotPulledBack) {
  TBranch B("sube_b", MerkezServer().DbConfig(), TSyncMode::smDisabled, TSyncMode::smBoth);
  test::AddSatislar(*B.Db, 1, 3, "2024-03-01 12:00:00", "NULL");
  B.Pass();
  EXPECT_EQ(B.Done("Satışlar gönderildi: "), 3);
  B.Db->Execute("UPDATE satislar SET toplam_tutar = 90, sync_durumu = 0 WHERE id = 2");
  B.Pass();
  EXPECT_EQ(B.Done("Satışlar alındı: "), 0);
  EXPECT_EQ(B.Done("Satışlar gönderildi: "), 1);
  EXPECT_EQ(test::Count(FMerkez, "satislar WHERE id = 2 AND toplam_tutar = 90"), 1);
  EXPECT_EQ(test::Count(*B.Db, "satislar WHERE sync_durumu = 1"), 3);
  // The sales come back from Merkez to the branch that sent them and stay sent there.
  B.Pass();
  EXPECT_EQ(B.Done("Satışlar alındı: "), 0);
  EXPECT_TRUE(B.Log.Has("Gönderilecek satış yok"));
  EXPECT_EQ(test::Content(*B.Db, "satislar"), test::Content(FMerkez, "satislar"));
}

TEST_F(Chain, WhatOneBranchSendsReachesTheOthersHoweverOldItsEdit) {
  struct TCase {
    const char* Name;
    const char* LastPassAgo;  // B's last pass, before its service went down
    const char* EditTime;     // of B's edit, made while B's service is down, before C's last pass
  } Cases[] = {{"B's edit made while B was down", "INTERVAL 1 MINUTE", "NOW() - INTERVAL 30 SECOND"},
               {"B offline for a day", "INTERVAL 1 DAY", "NOW() - INTERVAL 23 HOUR"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    MerkezServer().ResetSchema();
    test::AddUrunler(FMerkez, 1, 5, "2024-01-01 10:00:00");
    TBranch B("sube_b", MerkezServer().DbConfig(), TSyncMode::smBoth, TSyncMode::smDisabled);
    TBranch C("sube_c", MerkezServer().DbConfig(), TSyncMode::smBoth, TSyncMode::smDisabled);
    B.Pass();
    C.Pass();
    B.Restart();
    B.SetLastSync(
        FMerkez.Open(std::string("SELECT NOW() - ") + Case.LastPassAgo, TResultMode::rmBuffered).AsDateTime(0));
    B.Db->Execute(std::string("UPDATE urunler SET fiyat = 70, guncelleme_tarihi = ") + Case.EditTime + " WHERE id = 3");
    B.Restart();
    C.Pass();
    B.Pass();
    EXPECT_EQ(B.Done("Ürünler gönderildi: "), 1);
    C.Pass();
    EXPECT_EQ(C.Done("Ürünler alındı: "), 1);
    for (TDbConnection* Db : {B.Db.get(), C.Db.get(), &FMerkez}) EXPECT_EQ(Price(*Db, 3), "70.00");
  }
}

TEST_F(Chain, TwoBranchesSalesWithTheSameIdsNeverReplaceEachOther) {
  TBranch B("sube_b", MerkezServer().DbConfig(), TSyncMode::smDisabled, TSyncMode::smToMerkez);
  TBranch C("sube_c", MerkezServer().DbConfig(), TSyncMode::smDisabled, TSyncMode::smToMerkez);
  test::AddSatislar(*B.Db, 1, 30, "2024-03-01 12:00:00", "NULL");
  test::AddSatislar(*C.Db, 1, 30, "2024-03-01 12:00:00", "NULL");
  C.Db->Execute("UPDATE satislar SET fis_no = CONCAT('C-', id)");
  B.Pass();
  C.Pass();
  EXPECT_EQ(test::Count(FMerkez, "satislar WHERE fis_no LIKE 'F-%'"), 30);
  EXPECT_EQ(test::Count(*C.Db, "satislar WHERE sync_durumu = 1"), 0);
  const std::string Errors = C.Errors();
  EXPECT_NE(Errors.find("Merkez'de aynı numarayla başka bir satış var (id 1, 2, 3,"), std::string::npos) << Errors;
  EXPECT_NE(Errors.find("ve 10 satış daha"), std::string::npos) << Errors;
  EXPECT_EQ(std::count(Errors.begin(), Errors.end(), '\n'), 1) << Errors;
  // B's own correction still travels; C's sales stay unsent pass after pass.
  B.Db->Execute("UPDATE satislar SET toplam_tutar = 1, sync_durumu = 0 WHERE id = 7");
  B.Pass();
  C.Pass();
  EXPECT_EQ(test::Count(FMerkez, "satislar WHERE id = 7 AND toplam_tutar = 1 AND fis_no = 'F-7'"), 1);
  EXPECT_EQ(test::Count(*C.Db, "satislar WHERE sync_durumu = 1"), 0);
  EXPECT_FALSE(C.Errors().empty());
}

TEST_F(Chain, AnUnchangedChainWritesNoRow) {
  // Every column family: numbers of several scales, NULLs, quotes, 4-byte characters, raw bytes.
  test::FillSampleData(MerkezServer(), 300, 0);
  TBranch B("sube_b", MerkezServer().DbConfig(), TSyncMode::smBoth, TSyncMode::smBoth);
  TBranch C("sube_c", MerkezServer().DbConfig(), TSyncMode::smBoth, TSyncMode::smBoth);
  B.Db->Execute("ALTER TABLE satislar AUTO_INCREMENT = 1");
  test::AddSatislar(*B.Db, 1, 10, "2024-03-01 12:00:00", "NULL");
  test::AddSatislar(*C.Db, 101, 110, "2024-03-01 12:00:00", "NULL");
  const std::int64_t Start = RowsWritten();  // the statistics count from here
  for (int Round = 0; Round < 2; ++Round) {
    B.Pass();
    C.Pass();
  }
  const std::int64_t Before = RowsWritten();
  EXPECT_GT(Before - Start, 0);  // the first passes wrote, and were counted
  // Restarted services reach back minutes: every row is selected, compared and found alike.
  B.Restart();
  C.Restart();
  for (int Round = 0; Round < 2; ++Round) {
    B.Pass();
    C.Pass();
  }
  EXPECT_EQ(RowsWritten() - Before, 0);
  for (TBranch* Branch : {&B, &C}) {
    EXPECT_EQ(Branch->Done("Ürünler alındı: "), 0);
    EXPECT_EQ(Branch->Done("Ürünler gönderildi: "), 0);
    EXPECT_EQ(Branch->Done("Satışlar alındı: "), 0);
    EXPECT_EQ(test::Count(*Branch->Db, "satislar WHERE sync_durumu = 1"), 20);
    EXPECT_EQ(test::Content(*Branch->Db, "urunler"), test::Content(FMerkez, "urunler"));
    EXPECT_EQ(test::Content(*Branch->Db, "satislar"), test::Content(FMerkez, "satislar"));
  }
}

TEST_F(Chain, WithoutProcessTheReachBackSendsOnlyTheRowsThatDiffer) {
  // Without PROCESS every pass reaches minutes back. Rows already alike on the destination cross
  // as keys and checksums only: no statement carries them again. A change committed late inside
  // that reach still travels, both ways and to both branches.
  const TDbConfig Account = MerkezWithoutProcess();
  LocalServer().Exec("CREATE OR REPLACE USER 'sube'@'127.0.0.1' IDENTIFIED BY 'sube-parola'");
  const TBranch::TAccount LocalAccount{"sube", "sube-parola"};
  test::AddUrunler(FMerkez, 1, 200, "2024-01-01 10:00:00");
  TBranch B("sube_b", Account, TSyncMode::smBoth, TSyncMode::smBoth, LocalAccount);
  TBranch C("sube_c", Account, TSyncMode::smBoth, TSyncMode::smBoth, LocalAccount);
  LocalServer().Exec("ALTER TABLE sube_b.satislar AUTO_INCREMENT = 1");
  test::AddSatislar(*B.Db, 1, 10, "2024-03-01 12:00:00", "NULL");
  test::AddSatislar(*C.Db, 101, 110, "2024-03-01 12:00:00", "NULL");
  for (int Round = 0; Round < 2; ++Round) {
    B.Pass();
    C.Pass();
  }
  FMerkez.Execute("UPDATE urunler SET fiyat = fiyat + 1, guncelleme_tarihi = NOW() WHERE id <= 50");
  B.Pass();
  EXPECT_EQ(B.Done("Ürünler alındı: "), 50);
  C.Pass();
  EXPECT_EQ(C.Done("Ürünler alındı: "), 50);

  const std::int64_t Sent = CopyStatements();
  for (int Round = 0; Round < 3; ++Round) {
    B.Pass();
    C.Pass();
  }
  EXPECT_EQ(CopyStatements() - Sent, 0);

  // Stamped a minute ago (before the last passes looked), committed only now. Row 73 differs at
  // C only in the exponent of a float.
  LocalServer().Exec(
      "UPDATE sube_c.urunler SET stok_miktari = 1.5e20, guncelleme_tarihi = guncelleme_tarihi "
      "WHERE id = 73");
  FMerkez.Execute("UPDATE urunler SET fiyat = 71, guncelleme_tarihi = NOW() - INTERVAL 1 MINUTE WHERE id = 71");
  FMerkez.Execute(
      "UPDATE urunler SET stok_miktari = 1.5e200, guncelleme_tarihi = NOW() - INTERVAL 1 MINUTE "
      "WHERE id = 73");
  B.Db->Execute("UPDATE urunler SET fiyat = 72, guncelleme_tarihi = NOW() - INTERVAL 1 MINUTE WHERE id = 72");
  B.Db->Execute("UPDATE satislar SET toplam_tutar = 3, sync_durumu = 0 WHERE id = 3");
  for (int Round = 0; Round < 2; ++Round) {
    B.Pass();
    C.Pass();
  }
  for (TBranch* Branch : {&B, &C}) {
    EXPECT_EQ(Price(*Branch->Db, 71), "71.00");
    EXPECT_EQ(Price(*Branch->Db, 72), "72.00");
    EXPECT_EQ(test::Content(*Branch->Db, "urunler"), test::Content(FMerkez, "urunler"));
    EXPECT_EQ(test::Content(*Branch->Db, "satislar"), test::Content(FMerkez, "satislar"));
  }
}

TEST_F(Chain, ASaleIsMarkedSentOnlyWhenMerkezHoldsWhatWasSent) {
  struct TCase {
    const char* Name;
    const char* MerkezChange;  // undone after the case
    const char* Undo;
    const char* Sale;    // a change of the branch's sales
    const char* Column;  // named in the Error line
  } Cases[] = {
      {"a narrower number", "ALTER TABLE satislar MODIFY miktar DECIMAL(12,0) NOT NULL DEFAULT 1",
       "ALTER TABLE satislar MODIFY miktar DECIMAL(12,3) NOT NULL DEFAULT 1.000",
       "UPDATE satislar SET miktar = 1.250 WHERE id IN (2, 3)", "miktar"},
      {"a latin1 column with an empty sql_mode",
       "ALTER TABLE satislar MODIFY kasiyer VARCHAR(100) CHARACTER SET latin1 NULL",
       "ALTER TABLE satislar MODIFY kasiyer VARCHAR(100) CHARACTER SET utf8mb4 NULL",
       "UPDATE satislar SET kasiyer = IF(id = 2, 'Ayşe Gül', 'Gül') WHERE id IN (2, 3)", "kasiyer"},
  };
  struct TModeRestore {
    std::string Mode = MerkezServer().Scalar("SELECT @@GLOBAL.sql_mode");
    ~TModeRestore() { MerkezServer().Exec("SET GLOBAL sql_mode = '" + Mode + "'"); }
  } Restore;
  MerkezServer().Exec("SET GLOBAL sql_mode = ''");
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    MerkezServer().ResetSchema();
    MerkezServer().Exec(Case.MerkezChange);
    TBranch B("sube_b", MerkezServer().DbConfig(), TSyncMode::smDisabled, TSyncMode::smToMerkez);
    test::AddSatislar(*B.Db, 1, 4, "2024-03-01 12:00:00", "NULL");
    B.Db->Execute(Case.Sale);
    B.Pass();
    const std::string Errors = B.Errors();
    EXPECT_NE(Errors.find(std::string("(sütun ") + Case.Column + "; id "), std::string::npos) << Errors;
    const bool LatinHoldsGul = std::string(Case.Column) == "kasiyer";
    EXPECT_EQ(test::Ids(*B.Db, "satislar WHERE sync_durumu = 1"), LatinHoldsGul ? "1,3,4" : "1,4");
    // Once Merkez can hold the values, the same sales travel again and are marked.
    MerkezServer().Exec(Case.Undo);
    B.Db->Execute(
        "UPDATE satislar SET guncelleme_tarihi = NOW() + INTERVAL 2 SECOND WHERE sync_durumu = 0 OR sync_durumu IS "
        "NULL");
    B.Pass();
    EXPECT_EQ(B.Errors(), "");
    EXPECT_EQ(test::Count(*B.Db, "satislar WHERE sync_durumu = 1"), 4);
    EXPECT_EQ(test::Content(*B.Db, "satislar"), test::Content(FMerkez, "satislar"));
  }
}

TEST_F(Chain, SalesAreMarkedAfterTheBranchServersTimeZoneChanges) {
  struct TZoneRestore {
    ~TZoneRestore() { LocalServer().Exec("SET GLOBAL time_zone = SYSTEM"); }
  } Restore;
  TBranch B("sube_b", MerkezServer().DbConfig(), TSyncMode::smDisabled, TSyncMode::smToMerkez);
  test::AddSatislar(*B.Db, 1, 3, "2024-03-01 12:00:00", "NULL");
  B.Pass();
  LocalServer().Exec("SET GLOBAL time_zone = '+05:00'");
  test::AddSatislar(*B.Db, 4, 6, "2024-03-01 12:00:00", "NULL");
  B.Pass();
  EXPECT_EQ(B.Done("Satışlar gönderildi: "), 3);
  EXPECT_EQ(test::Count(*B.Db, "satislar WHERE sync_durumu = 1"), 6);
  B.Pass();
  EXPECT_TRUE(B.Log.Has("Gönderilecek satış yok"));
}

}  // namespace
}  // namespace korvel
