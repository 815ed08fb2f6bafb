// Incremental selections against ordinary timing: a transaction that commits passes later, a
// server clock that runs behind the other's, clocks that are set between passes.
#include "config/config_manager.h"
#include "support/test_servers.h"
#include "sync/change_windows.h"
#include "sync/engine_fixture.h"
#include "sync/table_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::EngineTest;
using test::LocalServer;
using test::MerkezServer;

TEST(ChangeWindows, BoundsReachBackByTheOpenWorkAndFollowEachServersClock) {
  const TDateTime LastSync = MakeDateTime(2026, 3, 1, 12, 0, 0);
  const std::string Servers = "yerel merkez";
  const auto Clocks = [&](std::chrono::seconds ALocalOffset, std::optional<std::chrono::seconds> ALocalOpen,
                          std::optional<std::chrono::seconds> AMerkezOpen) {
    TPassClocks Result;
    Result.Merkez.Now = LastSync + 300ms;
    Result.Local.Now = Result.Merkez.Now + ALocalOffset;
    if (ALocalOpen) Result.Local.OldestOpenWork = Result.Local.Now - *ALocalOpen;
    if (AMerkezOpen) Result.Merkez.OldestOpenWork = Result.Merkez.Now - *AMerkezOpen;
    return Result;
  };
  const std::chrono::milliseconds Slack = TChangeWindows::KSlack;
  const std::chrono::milliseconds Unseen = TChangeWindows::KUnseenMargin;
  struct TCase {
    const char* Name;
    TPassClocks Last;  // what the last pass read (remembered with LastSync)
    bool Remembered;
    std::string RememberedServers;
    TPassClocks Now;
    TDateTime Local, Merkez;  // expected bounds
  } Cases[] = {
      {"nothing open, same clocks", Clocks(0s, 0s, 0s), true, Servers, Clocks(0s, 0s, 0s),
       LastSync - Slack, LastSync - Slack},
      {"a transaction open for 40 s on Merkez", Clocks(0s, 0s, 40s), true, Servers, Clocks(0s, 0s, 0s),
       LastSync - Slack, LastSync - 40s - Slack},
      {"Local 90 s behind", Clocks(-90s, 0s, 0s), true, Servers, Clocks(-90s, 0s, 0s),
       LastSync - 90s - Slack, LastSync - Slack},
      {"Local 90 s ahead, a statement running 2 s there", Clocks(90s, 2s, 0s), true, Servers,
       Clocks(90s, 0s, 0s), LastSync + 88s - Slack, LastSync - Slack},
      {"Local set back by 30 s since", Clocks(0s, 0s, 0s), true, Servers, Clocks(-30s, 0s, 0s),
       LastSync - 30s - Slack, LastSync - Slack},
      {"Local set forward by 30 s since", Clocks(0s, 0s, 0s), true, Servers, Clocks(30s, 0s, 0s),
       LastSync - Slack, LastSync - Slack},
      {"open work not visible", Clocks(0s, std::nullopt, std::nullopt), true, Servers, Clocks(0s, 0s, 0s),
       LastSync - Unseen - Slack, LastSync - Unseen - Slack},
      {"first pass of this process", {}, false, Servers, Clocks(-90s, 0s, 0s), LastSync - 90s - Unseen - Slack,
       LastSync - Unseen - Slack},
      {"other servers since", Clocks(0s, 0s, 0s), true, "baska merkez", Clocks(0s, 0s, 0s),
       LastSync - Unseen - Slack, LastSync - Unseen - Slack},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TChangeWindows Windows;
    if (Case.Remembered) Windows.Remember(LastSync, Case.Last, Case.RememberedServers);
    const TSelectionBounds Bounds = Windows.Bounds(LastSync, Case.Now, Servers);
    EXPECT_EQ(FormatDateTime(Bounds.Local), FormatDateTime(Case.Local));
    EXPECT_EQ(FormatDateTime(Bounds.Merkez), FormatDateTime(Case.Merkez));
  }
  // What was remembered of another last pass is not used either.
  TChangeWindows Windows;
  Windows.Remember(LastSync - 30s, Clocks(0s, 0s, 0s), Servers);
  EXPECT_EQ(Windows.Bounds(LastSync, Clocks(0s, 0s, 0s), Servers).Merkez, LastSync - Unseen - Slack);
}

class ChangeWindowsPass : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
  }
  void Use(const TDbConfig& ALocal, TSyncMode AUrunler) {
    TAppConfig Config = FConfigManager.Config();
    Config.Local = ALocal;
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = AUrunler;
    Config.Sync.Satislar = TSyncMode::smDisabled;
    SaveConfig(Config);
  }
  // Waits until AServer's clock has passed ATime by more than a second: a selection that
  // starts at the next clock reading no longer takes in ATime's second.
  static void WaitPast(TDbConnection& AServer, TDateTime ATime) {
    while (AServer.Open("SELECT NOW()", TResultMode::rmBuffered).AsDateTime(0) <= ATime + 1s)
      std::this_thread::sleep_for(100ms);
  }
  static std::string Price(TDbConnection& ADb, int AId) {
    return ADb.Open("SELECT fiyat FROM urunler WHERE id = " + std::to_string(AId), TResultMode::rmBuffered)
        .AsString(0);
  }
};

TEST_F(ChangeWindowsPass, AChangeCommittedThreePassesLateStillTravels) {
  TDbConnection Local(LocalServer().DbConfig()), Merkez(MerkezServer().DbConfig()), Till(MerkezServer().DbConfig());
  for (TDbConnection* Db : {&Local, &Merkez, &Till}) Db->Connect();
  test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  Use(LocalServer().DbConfig(), TSyncMode::smFromMerkez);
  TSyncEngine Engine(Services());
  Engine.RunPass();
  ASSERT_EQ(test::Checksum(Local, "urunler"), test::Checksum(Merkez, "urunler"));

  // A till changes a price in a transaction it keeps open while three passes go by.
  Till.Execute("START TRANSACTION");
  Till.Execute("UPDATE urunler SET fiyat = 999.99 WHERE id = 7");
  const TDateTime Stamped = Till.Open("SELECT guncelleme_tarihi FROM urunler WHERE id = 7", TResultMode::rmBuffered)
                                .AsDateTime(0);
  WaitPast(Merkez, Stamped);
  for (int Pass = 0; Pass < 3; ++Pass) {
    Engine.RunPass();
    WaitPast(Merkez, FConfigManager.State().LastSyncTime);
  }
  ASSERT_GT(FConfigManager.State().LastSyncTime, Stamped + 1s);
  EXPECT_NE(Price(Local, 7), "999.99");
  Till.Execute("COMMIT");

  FLog.Clear();
  Engine.RunPass();
  EXPECT_EQ(Price(Local, 7), "999.99");
  EXPECT_TRUE(FLog.Has("--- Sync tamamlandı ---"));
  EXPECT_EQ(test::Checksum(Local, "urunler"), test::Checksum(Merkez, "urunler"));
}

TEST_F(ChangeWindowsPass, WithoutTheRightToSeeOpenWorkASelectionReachesBackAFixedMargin) {
  TDbConnection Local(LocalServer().DbConfig()), Merkez(MerkezServer().DbConfig());
  Local.Connect();
  Merkez.Connect();
  Merkez.Execute("CREATE OR REPLACE USER 'sube_okur'@'127.0.0.1' IDENTIFIED BY 'Gizli-1'");
  Merkez.Execute("GRANT SELECT ON korveldb.* TO 'sube_okur'@'127.0.0.1'");
  test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  TAppConfig Config = FConfigManager.Config();
  Config.Merkez.User = "sube_okur";
  Config.Merkez.Password = "Gizli-1";
  SaveConfig(Config);
  Use(LocalServer().DbConfig(), TSyncMode::smFromMerkez);
  TSyncEngine Engine(Services());
  Engine.RunPass();
  Engine.RunPass();
  EXPECT_EQ(FLog.Count("Merkez sunucusunda açık işlemler görülemiyor (PROCESS yetkisi yok)"), 1);
  EXPECT_FALSE(FLog.Has("Local sunucusunda açık işlemler görülemiyor"));

  // A change stamped four minutes before the last pass and committed only now, by a transaction
  // this account could not see.
  Merkez.Execute("UPDATE urunler SET fiyat = 444.00, guncelleme_tarihi = NOW() - INTERVAL 4 MINUTE WHERE id = 9");
  Engine.RunPass();
  EXPECT_EQ(Price(Local, 9), "444.00");
  Merkez.Execute("DROP USER 'sube_okur'@'127.0.0.1'");
}

TEST_F(ChangeWindowsPass, ChangesOnALocalServerWhoseClockRunsBehindReachMerkez) {
  // The branch server's clock runs 90 s behind the centre's.
  test::TTestServer Behind("yerel-saat-geri", test::TestPassword(), test::TDurability::duRelaxed, -90s);
  TDbConnection Local(Behind.DbConfig()), Merkez(MerkezServer().DbConfig());
  Local.Connect();
  Merkez.Connect();
  const TDateTime LocalNow = Local.Open("SELECT NOW()", TResultMode::rmBuffered).AsDateTime(0);
  const TDateTime MerkezNow = Merkez.Open("SELECT NOW()", TResultMode::rmBuffered).AsDateTime(0);
  ASSERT_LT(LocalNow, MerkezNow - 80s);
  test::AddUrunler(Local, 1, 20, "2024-01-01 10:00:00");
  test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  Use(Behind.DbConfig(), TSyncMode::smBoth);

  struct TCase {
    const char* Name;
    bool FreshEngine;  // a restarted service remembers nothing of the last pass
    int Product;
  } Cases[] = {{"the same engine", false, 3}, {"a restarted engine", true, 4}};
  auto Engine = std::make_unique<TSyncEngine>(Services());
  Engine->RunPass();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WaitPast(Merkez, FConfigManager.State().LastSyncTime);
    if (Case.FreshEngine) Engine = std::make_unique<TSyncEngine>(Services());
    Local.Execute("UPDATE urunler SET fiyat = 55.5 WHERE id = " + std::to_string(Case.Product));
    FLog.Clear();
    Engine->RunPass();
    EXPECT_EQ(Price(Merkez, Case.Product), "55.50");
    EXPECT_EQ(test::Content(Local, "urunler"), test::Content(Merkez, "urunler"));
    EXPECT_EQ(FLog.Count("⚠ SAAT FARKI: Local sunucu saati Merkez'den "), 1);
    EXPECT_TRUE(FLog.Has("⚠ SAAT FARKI: Local sunucu saati Merkez'den 90 saniye GERİ"));
  }
}

}  // namespace
}  // namespace korvel
