// Change windows against servers as branches run them: other time zones, a statement waiting for
// a lock, the autumn clock change, a clock corrected together with a restart.
#include "config/config_manager.h"
#include "support/test_app_folder.h"
#include "support/test_servers.h"
#include "sync/change_window_fixture.h"
#include "sync/table_rows.h"
#include "sync/window_memory_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using test::MerkezServer;
using test::TServerClockSetup;
using test::TTestServer;

enum class TDirection { drPull, drPush };

class ServerClocks : public test::ChangeWindowTest {
 protected:
  // A server with its clock set up as AName says; started once per test program.
  static TTestServer& ClockServer(const std::string& AName, const TServerClockSetup& ASetup) {
    static std::map<std::string, std::unique_ptr<TTestServer>> Servers;
    auto& Server = Servers[AName];
    if (!Server) Server = std::make_unique<TTestServer>(AName, test::TestPassword(), ASetup);
    Server->ShiftClock(ASetup.Shift);
    Server->ResetSchema();
    return *Server;
  }

  // A second branch's database on the Local server, its 20 products as the first branch has them,
  // and its settings in AApp (products pulled from AMerkez).
  static std::unique_ptr<TDbConnection> SecondBranch(test::TTestAppFolder& AApp, const TDbConfig& AMerkez) {
    TDbConfig Branch = LocalServer().DbConfig();
    Branch.Database = "korveldb_sube2";
    LocalServer().Exec("DROP DATABASE IF EXISTS " + Branch.Database);
    LocalServer().Exec("CREATE DATABASE " + Branch.Database + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    auto Db = std::make_unique<TDbConnection>(Branch);
    Db->Connect();
    const std::string Schema = test::ReadTestFile(test::SchemaPath());
    for (std::size_t Start = 0, End; Start < Schema.size(); Start = End + 1) {
      End = std::min(Schema.find(';', Start), Schema.size());
      if (Schema.find("CREATE", Start) < End) Db->Execute(Schema.substr(Start, End - Start));
    }
    test::AddUrunler(*Db, 1, 20, "2024-01-01 10:00:00");
    Db->Execute("UPDATE urunler SET olusturma_zamani = FROM_UNIXTIME(1704103200), guncelleme_tarihi = "
                "'2024-01-01 10:00:00'");
    TAppConfig Config = AApp.ConfigManager().GetDefaultConfig();
    Config.Local = Branch;
    Config.Merkez = AMerkez;
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = TSyncMode::smFromMerkez;
    Config.Sync.Satislar = TSyncMode::smDisabled;
    AApp.ConfigManager().SetConfig(Config);
    if (!AApp.ConfigManager().SaveConfig()) throw std::runtime_error("the second branch's settings were not saved");
    return Db;
  }

  std::optional<TWindowMemory> Memory() {
    return LoadWindowMemory(WindowMemoryPath(FConfigManager.StatePath()), FApp.Logger());
  }
};

TEST_F(ServerClocks, AChangeHeldOpenAcrossPassesOnAServerInAnotherZoneTravelsAndItsWindowStaysShort) {
  struct TCase {
    const char* Name;
    TServerClockSetup Setup;
    TDirection Direction;  // pull: the zoned server is Merkez; push: it is Local
  } Cases[] = {
      {"Istanbul system, UTC sessions, pull", {"Europe/Istanbul", "+00:00"}, TDirection::drPull},
      {"Istanbul system, UTC sessions, push", {"Europe/Istanbul", "+00:00"}, TDirection::drPush},
      {"UTC system, +03:00 sessions, pull", {"UTC", "+03:00"}, TDirection::drPull},
      {"UTC system, +03:00 sessions, push", {"UTC", "+03:00"}, TDirection::drPush},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const bool Pull = Case.Direction == TDirection::drPull;
    TTestServer& Zoned = ClockServer(Case.Setup.SystemZone + Case.Setup.DefaultZone, Case.Setup);
    TTestServer& Other = Pull ? LocalServer() : MerkezServer();
    Other.ResetSchema();
    TDbConnection Source(Zoned.DbConfig()), Destination(Other.DbConfig()), Till(Zoned.DbConfig());
    TDbConnection Merkez(Pull ? Zoned.DbConfig() : Other.DbConfig());
    for (TDbConnection* Db : {&Source, &Destination, &Till, &Merkez}) Db->Connect();
    test::AddUrunler(Source, 1, 20, "2024-01-01 10:00:00");
    test::AddUrunler(Destination, 1, 20, "2024-01-01 10:00:00");
    // The same rows on both sides (one instant in any zone), so that the first pass writes none.
    for (TDbConnection* Db : {&Source, &Destination})
      Db->Execute("UPDATE urunler SET olusturma_zamani = FROM_UNIXTIME(1704103200), guncelleme_tarihi = "
                  "'2024-01-01 10:00:00'");
    Use(Pull ? Other.DbConfig() : Zoned.DbConfig(), Pull ? TSyncMode::smFromMerkez : TSyncMode::smToMerkez,
        Merkez.Config());
    TSyncEngine Engine(Services());
    // On a pull, a second branch of the same Merkez: a database and a service folder of its own.
    test::TTestAppFolder SecondApp;
    std::unique_ptr<TDbConnection> SecondDb;
    std::optional<TSyncEngine> Second;
    if (Pull) {
      SecondDb = SecondBranch(SecondApp, Merkez.Config());
      Second.emplace(SecondApp.Services());
    }
    const auto RunPasses = [&] {
      Engine.RunPass();
      if (Second) Second->RunPass();
    };
    FLog.Clear();
    RunPasses();
    ASSERT_TRUE(FLog.Has("--- Sync tamamlandı ---"));
    // Both servers' clocks are right: neither warning, and the last sync time is Merkez's own.
    EXPECT_FALSE(FLog.Has("SAAT FARKI"));
    EXPECT_FALSE(FLog.Has("SUNUCU SAATLERİ FARKLI"));
    EXPECT_LT(std::chrono::abs(Now(Merkez) - FConfigManager.State().LastSyncTime), 30s);

    // A till changes a price in a transaction it keeps open while three passes go by.
    Till.Execute("START TRANSACTION");
    Till.Execute("UPDATE urunler SET fiyat = 999.99 WHERE id = 7");
    const TDateTime Stamped = Stamp(Till, 7);
    WaitPast(Source, Stamped);
    for (int Pass = 0; Pass < 3; ++Pass) {
      RunPasses();
      WaitPast(Merkez, FConfigManager.State().LastSyncTime);
    }
    const std::optional<TWindowMemory> Memory = this->Memory();
    ASSERT_TRUE(Memory);
    const TServerMark& Mark = Pull ? Memory->Merkez : Memory->Local;
    EXPECT_LE(Mark.Floor, Stamped);
    // The transaction's age, not the zones' difference.
    EXPECT_LT(Mark.Now - Mark.Floor, 2min);
    EXPECT_NE(Price(Destination, 7), "999.99");
    Till.Execute("COMMIT");

    RunPasses();
    EXPECT_EQ(Price(Destination, 7), "999.99");
    EXPECT_EQ(test::Content(Source, "urunler"), test::Content(Destination, "urunler"));
    if (SecondDb) {
      EXPECT_EQ(test::Content(Source, "urunler"), test::Content(*SecondDb, "urunler"));
    }
  }
}

TEST_F(ServerClocks, ATimestampNamesTheSameInstantOnServersWhoseSessionsRunInOtherZones) {
  // Local's sessions default to +03:00, Merkez's to its system zone (the test machine's).
  TTestServer& Local = ClockServer("UTC+03:00", {"UTC", "+03:00"});
  TDbConnection LocalDb(Local.DbConfig()), MerkezDb(MerkezServer().DbConfig());
  LocalDb.Connect();
  MerkezDb.Connect();
  MerkezDb.Execute("SET time_zone = '+00:00'");
  LocalDb.Execute("SET time_zone = '+00:00'");
  test::AddUrunler(MerkezDb, 1, 5, "2024-01-01 10:00:00");
  test::AddUrunler(LocalDb, 6, 10, "2024-01-01 10:00:00");
  MerkezDb.Execute("UPDATE urunler SET olusturma_zamani = '2026-01-01 01:46:44'");
  LocalDb.Execute("UPDATE urunler SET olusturma_zamani = '2026-02-02 02:22:22'");
  Use(Local.DbConfig(), TSyncMode::smBoth, MerkezServer().DbConfig());
  TSyncEngine Engine(Services());
  Engine.RunPass();
  ASSERT_TRUE(FLog.Has("--- Sync tamamlandı ---"));
  const std::string Instants =
      "SELECT GROUP_CONCAT(id, '=', UNIX_TIMESTAMP(olusturma_zamani) ORDER BY id) FROM urunler";
  EXPECT_EQ(LocalDb.Open(Instants, TResultMode::rmBuffered).AsString(0),
            MerkezDb.Open(Instants, TResultMode::rmBuffered).AsString(0));
  EXPECT_EQ(LocalDb.Open("SELECT olusturma_zamani FROM urunler WHERE id = 1", TResultMode::rmBuffered).AsString(0),
            "2026-01-01 01:46:44");
  EXPECT_EQ(MerkezDb.Open("SELECT olusturma_zamani FROM urunler WHERE id = 6", TResultMode::rmBuffered).AsString(0),
            "2026-02-02 02:22:22");
}

TEST_F(ServerClocks, AChangeWhoseStatementWaitedForATableLockTravels) {
  struct TCase {
    const char* Name;
    TDirection Direction;
    bool PassDuringTheWait;
  } Cases[] = {
      {"pull, no pass during the wait", TDirection::drPull, false},
      {"pull, a pass during the wait", TDirection::drPull, true},
      {"push, no pass during the wait", TDirection::drPush, false},
      {"push, a pass during the wait", TDirection::drPush, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const bool Pull = Case.Direction == TDirection::drPull;
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
    TTestServer& SourceServer = Pull ? MerkezServer() : LocalServer();
    TDbConnection Source(SourceServer.DbConfig()), Dump(SourceServer.DbConfig()), Till(SourceServer.DbConfig());
    TDbConnection Destination((Pull ? LocalServer() : MerkezServer()).DbConfig()), Merkez(MerkezServer().DbConfig());
    for (TDbConnection* Db : {&Source, &Dump, &Till, &Destination, &Merkez}) Db->Connect();
    test::AddUrunler(Source, 1, 20, "2024-01-01 10:00:00");
    test::AddUrunler(Destination, 1, 20, "2024-01-01 10:00:00");
    Use(LocalServer().DbConfig(), Pull ? TSyncMode::smFromMerkez : TSyncMode::smToMerkez, MerkezServer().DbConfig());
    TSyncEngine Engine(Services());
    Engine.RunPass();
    WaitPast(Merkez, FConfigManager.State().LastSyncTime);

    // A dump without a single transaction holds the table; a till's change waits for it, stamped
    // when it began.
    Dump.Execute("LOCK TABLES urunler READ");
    Till.Execute("START TRANSACTION");
    const TDateTime Began = Now(Source);
    Till.Send("UPDATE urunler SET fiyat = 777.77 WHERE id = 5");
    while (Source
               .Open("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE 'Waiting for table%'",
                     TResultMode::rmBuffered)
               .AsInteger(0) == 0) {
      ASSERT_LT(std::chrono::abs(Now(Source) - Began), 30s) << "the till's statement did not wait";
      std::this_thread::sleep_for(50ms);
    }
    if (Case.PassDuringTheWait) Engine.RunPass();
    WaitPast(Source, Began + 3s);
    Dump.Execute("UNLOCK TABLES");
    Till.ReadResult();
    ASSERT_LE(Stamp(Till, 5), Began + 1s);
    // A pass while the change is done but not committed.
    WaitPast(Source, Began + 5s);
    Engine.RunPass();
    WaitPast(Merkez, FConfigManager.State().LastSyncTime);
    EXPECT_NE(Price(Destination, 5), "777.77");
    Till.Execute("COMMIT");

    Engine.RunPass();
    EXPECT_EQ(Price(Destination, 5), "777.77");
  }
}

TEST_F(ServerClocks, ADumpsSnapshotAndLongReadDoNotHoldTheWindowBackButAChangeWaitingBehindItDoes) {
  TDbConnection Merkez(MerkezServer().DbConfig()), Dump(MerkezServer().DbConfig()), Till(MerkezServer().DbConfig());
  for (TDbConnection* Db : {&Merkez, &Dump, &Till}) Db->Connect();
  test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  Use(LocalServer().DbConfig(), TSyncMode::smFromMerkez, MerkezServer().DbConfig());
  TSyncEngine Engine(Services());
  Engine.RunPass();
  // A dump with a single transaction: a snapshot that changes nothing, and a read that goes on.
  Dump.Execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
  Dump.Open("SELECT COUNT(*) FROM urunler", TResultMode::rmBuffered);
  Dump.Send("SELECT SLEEP(8)");
  const TDateTime Began = Now(Merkez);
  WaitPast(Merkez, Began + 3s);
  Engine.RunPass();
  std::optional<TWindowMemory> Memory = this->Memory();
  ASSERT_TRUE(Memory);
  EXPECT_LT(Memory->Merkez.Now - Memory->Merkez.Floor, 1s);

  // A till's change that waits behind a lock is open work from its start, read or no read.
  Merkez.Execute("LOCK TABLES urunler READ");
  const TDateTime Waits = Now(Merkez);
  Till.Send("UPDATE urunler SET fiyat = 12.34 WHERE id = 2");
  WaitPast(Merkez, Waits + 2s);
  Engine.RunPass();
  Memory = this->Memory();
  ASSERT_TRUE(Memory);
  EXPECT_LE(Memory->Merkez.Floor, Waits + 1s);
  Merkez.Execute("UNLOCK TABLES");
  Till.ReadResult();
  Dump.ReadResult();
}

TEST_F(ServerClocks, ChangesJustAfterTheAutumnClockChangeTravelBothWays) {
  // Both servers in Berlin, their clocks 20 s before the change of 25 October 2026 (01:00 UTC,
  // when 03:00 summer time becomes 02:00).
  const auto RealNow = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::chrono::sys_seconds Change = std::chrono::sys_days(std::chrono::year(2026) / 10 / 25) + 1h;
  const TServerClockSetup Berlin{"Europe/Berlin", "", Change - 20s - RealNow};
  TTestServer& Local = ClockServer("berlin-yerel", Berlin);
  TTestServer& Merkez = ClockServer("berlin-merkez", Berlin);
  TDbConnection LocalDb(Local.DbConfig()), MerkezDb(Merkez.DbConfig());
  LocalDb.Connect();
  MerkezDb.Connect();
  test::AddUrunler(LocalDb, 1, 20, "2024-01-01 10:00:00");
  test::AddUrunler(MerkezDb, 1, 20, "2024-01-01 10:00:00");
  Use(Local.DbConfig(), TSyncMode::smBoth, Merkez.DbConfig());
  TSyncEngine Engine(Services());
  Engine.RunPass();
  const TDateTime Before = FConfigManager.State().LastSyncTime;
  ASSERT_EQ(FormatDateTime(Before).substr(0, 16), "2026-10-25 02:59");

  for (int Wait = 0;
       MerkezDb.Open("SELECT UTC_TIMESTAMP() > '2026-10-25 01:00:01'", TResultMode::rmBuffered).AsInteger(0) == 0;
       ++Wait) {
    ASSERT_LT(Wait, 300) << "the servers' clocks did not reach the change";
    std::this_thread::sleep_for(200ms);
  }
  LocalDb.Execute("UPDATE urunler SET fiyat = 31.00 WHERE id = 3");
  MerkezDb.Execute("UPDATE urunler SET fiyat = 41.00 WHERE id = 4");
  ASSERT_LT(Stamp(LocalDb, 3), Before);
  ASSERT_LT(Stamp(MerkezDb, 4), Before);
  Engine.RunPass();
  EXPECT_EQ(Price(MerkezDb, 3), "31.00");
  EXPECT_EQ(Price(LocalDb, 4), "41.00");
  EXPECT_EQ(test::Content(LocalDb, "urunler"), test::Content(MerkezDb, "urunler"));
}

TEST_F(ServerClocks, AChangeMadeBeforeAClockCorrectionAndARestartTravels) {
  struct TCase {
    const char* Name;
    TDirection Direction;  // push: Local's clock was behind; pull: Merkez's
  } Cases[] = {{"Local 600 s behind, push", TDirection::drPush}, {"Merkez 600 s behind, pull", TDirection::drPull}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const bool Pull = Case.Direction == TDirection::drPull;
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
    FConfigManager.SetState({});  // each case starts with a first pass, which copies every row
    TTestServer& Behind = ClockServer("geri-saat", {"", "", -600s});
    TTestServer& Right = Pull ? LocalServer() : MerkezServer();
    TDbConnection Source(Behind.DbConfig()), Destination(Right.DbConfig());
    Source.Connect();
    Destination.Connect();
    test::AddUrunler(Source, 1, 20, "2024-01-01 10:00:00");
    test::AddUrunler(Destination, 1, 20, "2024-01-01 10:00:00");
    // The same rows on both sides, so that the first pass writes none: a row that arrived on Merkez
    // after the branch's clock had fallen behind would be stamped later than the branch's edit
    // below reads once the clock is put right, and its own edit would lose to it.
    for (TDbConnection* Db : {&Source, &Destination})
      Db->Execute("UPDATE urunler SET olusturma_zamani = FROM_UNIXTIME(1704103200), guncelleme_tarihi = "
                  "'2024-01-01 10:00:00'");
    Use(Pull ? Right.DbConfig() : Behind.DbConfig(), Pull ? TSyncMode::smFromMerkez : TSyncMode::smToMerkez,
        Pull ? Behind.DbConfig() : Right.DbConfig());
    auto Engine = std::make_unique<TSyncEngine>(Services());
    FLog.Clear();
    Engine->RunPass();
    EXPECT_EQ(FLog.Count("⚠ SUNUCU SAATLERİ FARKLI: "), 1);
    std::this_thread::sleep_for(1500ms);
    Source.Execute("UPDATE urunler SET fiyat = 66.60 WHERE id = 6");

    // A reboot: the clock is put right and the service starts again.
    Behind.ShiftClock(0s);
    Engine.reset();
    ASSERT_TRUE(FConfigManager.LoadState());  // as a new process reads it, in whole seconds
    Engine = std::make_unique<TSyncEngine>(Services());
    Engine->RunPass();
    EXPECT_EQ(Price(Destination, 6), "66.60");
    EXPECT_EQ(test::Content(Source, "urunler"), test::Content(Destination, "urunler"));
  }
}

TEST_F(ServerClocks, TheServersClockDifferenceIsToldWhenItStartsAndWhenItEnds) {
  TTestServer& Local = ClockServer("geri-saat", {"", "", -90s});
  Use(Local.DbConfig(), TSyncMode::smBoth, MerkezServer().DbConfig());
  TSyncEngine Engine(Services());
  const char* const Started = "⚠ SUNUCU SAATLERİ FARKLI: Local sunucu saati Merkez'den 90 saniye GERİ";
  const char* const Ended = "SUNUCU SAATLERİ UYUMLU: ";
  struct TStep {
    std::chrono::seconds LocalShift;
    int Starts, Ends;
  } Steps[] = {{-90s, 1, 0}, {-90s, 0, 0}, {0s, 0, 1}, {0s, 0, 0}};
  for (const auto& Step : Steps) {
    Local.ShiftClock(Step.LocalShift);
    FLog.Clear();
    Engine.RunPass();
    EXPECT_EQ(FLog.Count(Started), Step.Starts);
    EXPECT_EQ(FLog.Count(Ended), Step.Ends);
    // The PC's clock warning keeps its own words for its own condition.
    EXPECT_FALSE(FLog.Has("SAAT FARKI"));
  }
}

TEST_F(ServerClocks, ADamagedClockFileIsIgnoredWithALogLineAndWrittenAnew) {
  const std::string Path = WindowMemoryPath(FConfigManager.StatePath());
  struct TCase {
    const char* Name;
    const char* Content;
  } Cases[] = {{"not JSON", "{ bozuk"}, {"a member missing", "{\"LastSync\": 1, \"Servers\": \"x\"}"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::ofstream(Path) << Case.Content;
    Use(LocalServer().DbConfig(), TSyncMode::smBoth, MerkezServer().DbConfig());
    FLog.Clear();
    TSyncEngine Engine(Services());
    Engine.RunPass();
    EXPECT_TRUE(FLog.Has("Saat bilgisi dosyası okunamadı, yok sayılıyor: " + Path));
    EXPECT_TRUE(FLog.Has("--- Sync tamamlandı ---"));
    ASSERT_TRUE(Memory());
    EXPECT_EQ(Memory()->LastSync, FConfigManager.State().LastSyncTime);
    // Rewritten as a private file: the owner (and a group the file had) keep their access, others none.
    const auto Permissions = std::filesystem::status(Path).permissions();
    EXPECT_EQ(Permissions & std::filesystem::perms::others_all, std::filesystem::perms::none);
    EXPECT_EQ(Permissions & std::filesystem::perms::owner_all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

}  // namespace
}  // namespace korvel
