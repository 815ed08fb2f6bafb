// Incremental selections against ordinary timing: a transaction that commits passes later, a
// server clock that runs behind the other's, clocks that are set between passes.
#include "sync/change_windows.h"
#include "config/config_manager.h"
#include "support/test_servers.h"
#include "sync/change_window_fixture.h"
#include "sync/table_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using test::MerkezServer;

// One server's reading: its stamp clock AShift from real time (a zone or a wrong clock), its UTC
// clock AUtcShift from it, and its open work.
struct TReading {
  std::chrono::seconds Shift{0};
  std::chrono::seconds UtcShift{0};
  std::optional<std::chrono::seconds> OpenFor = 0s;  // empty: not visible
  bool ChangesOpen = false;
};

TPassClocks ClocksAt(TDateTime ARealTime, const TReading& ALocal, const TReading& AMerkez,
                     std::chrono::seconds ASteady) {
  const auto Server = [&](const TReading& AReading) {
    TServerClock Clock;
    Clock.Now = ARealTime + AReading.Shift;
    Clock.Utc = ARealTime + AReading.UtcShift;
    if (AReading.OpenFor) Clock.OldestOpenWork = Clock.Now - *AReading.OpenFor;
    Clock.ChangesOpen = AReading.ChangesOpen;
    return Clock;
  };
  TPassClocks Clocks;
  Clocks.Local = Server(ALocal);
  Clocks.Merkez = Server(AMerkez);
  Clocks.PcUtc = ARealTime;
  Clocks.Steady = std::chrono::steady_clock::time_point(ASteady);
  return Clocks;
}

TEST(ChangeWindows, BoundsReachBackByTheOpenWorkAndWhateverEachServersClockLostSince) {
  // The last pass ran at real time T (Merkez's stamp clock then: LastSync), this one a minute later.
  const TDateTime T = MakeDateTime(2026, 10, 25, 0, 59, 30);
  const std::string Servers = "yerel merkez";
  const std::chrono::milliseconds Slack = TChangeWindows::KSlack;
  const std::chrono::milliseconds Unseen = TChangeWindows::KUnseenMargin;
  const TReading Plain{};
  struct TCase {
    const char* Name;
    TReading LastLocal, LastMerkez;                     // what the last pass read
    TReading Local, Merkez;                             // what this pass reads
    bool Restarted;                                     // the memory came back from the file: no steady time
    std::chrono::milliseconds LocalBound, MerkezBound;  // from the last pass's reading on that server
    // Where the rows the last pass can not have seen begin, from its reading: only a clock that
    // moved back makes rows stamped before the reading new.
    std::chrono::milliseconds LocalSeen = 0s, MerkezSeen = 0s;
  } Cases[] = {
      {"nothing open, same clocks", Plain, Plain, Plain, Plain, false, 0s, 0s},
      {"a transaction open for 40 s on Merkez", Plain, {0s, 0s, 40s}, Plain, Plain, false, 0s, -40s},
      {"a statement running for 2 s on Local", {0s, 0s, 2s}, Plain, Plain, Plain, false, -2s, 0s},
      {"Local 90 s behind", {-90s, -90s}, Plain, {-90s, -90s}, Plain, false, 0s, 0s},
      {"Local set back by 30 s since", Plain, Plain, {-30s, -30s}, Plain, false, -30s, 0s, -30s, 0s},
      {"Local set forward by 30 s since", Plain, Plain, {30s, 30s}, Plain, false, 0s, 0s},
      {"Merkez set back by 30 s since", Plain, Plain, Plain, {-30s, -30s}, false, 0s, -30s, 0s, -30s},
      {"both leave summer time", {2h, 0s}, {2h, 0s}, {1h, 0s}, {1h, 0s}, false, -1h, -1h, -1h, -1h},
      {"Local three hours east with a right clock", {3h, 0s}, Plain, {3h, 0s}, Plain, false, 0s, 0s},
      {"open work not visible", {0s, 0s, std::nullopt}, {0s, 0s, std::nullopt}, Plain, Plain, false, -Unseen, -Unseen},
      {"a transaction with changes open on Local", {0s, 0s, 2s, true}, Plain, Plain, Plain, false, -7min, 0s},
      {"restarted: nothing changed", Plain, Plain, Plain, Plain, true, 0s, 0s},
      // Without a steady clock, which one moved is not known: Merkez's window takes in the step too.
      {"restarted: Local was 600 s behind and is right now",
       {-600s, -600s},
       Plain,
       Plain,
       Plain,
       true,
       0s,
       -600s,
       0s,
       -600s},
      {"restarted: Local set back by 30 s", Plain, Plain, {-30s, -30s}, Plain, true, -30s, 0s, -30s, 0s},
      {"restarted: Merkez set back by 30 s", Plain, Plain, Plain, {-30s, -30s}, true, 0s, -30s, 0s, -30s},
      {"restarted: Merkez left summer time", {2h, 0s}, {2h, 0s}, {2h, 0s}, {1h, 0s}, true, 0s, -1h, 0s, -1h},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TPassClocks Last = ClocksAt(T, Case.LastLocal, Case.LastMerkez, 0s);
    const TDateTime LastSync = Last.Merkez.Now;
    TChangeWindows Windows;
    // The last pass's own window on Local reached 7 minutes back.
    Windows.Remember(LastSync, Last, Servers, {Last.Local.Now - 7min, Last.Merkez.Now - 7min});
    if (Case.Restarted) Windows.Restore(*Windows.Memory());
    const TSelectionBounds Bounds = Windows.Bounds(LastSync, ClocksAt(T + 60s, Case.Local, Case.Merkez, 60s), Servers);
    EXPECT_EQ(FormatDateTime(Bounds.Local), FormatDateTime(Last.Local.Now + Case.LocalBound - Slack));
    EXPECT_EQ(FormatDateTime(Bounds.Merkez), FormatDateTime(Last.Merkez.Now + Case.MerkezBound - Slack));
    ASSERT_TRUE(Bounds.LocalSeenUntil && Bounds.MerkezSeenUntil);
    EXPECT_EQ(FormatDateTime(*Bounds.LocalSeenUntil), FormatDateTime(Last.Local.Now + Case.LocalSeen));
    EXPECT_EQ(FormatDateTime(*Bounds.MerkezSeenUntil), FormatDateTime(Last.Merkez.Now + Case.MerkezSeen));
  }
}

TEST(ChangeWindows, WithoutAMemoryOfTheLastPassBothWindowsReachBackAFixedMarginAndLocalsWorstOffset) {
  const TDateTime T = MakeDateTime(2026, 3, 1, 12, 0, 0);
  const TDateTime LastSync = T - 60s;
  const std::chrono::milliseconds Slack = TChangeWindows::KSlack;
  const std::chrono::milliseconds Unseen = TChangeWindows::KUnseenMargin;
  struct TCase {
    const char* Name;
    std::chrono::seconds LocalShift;
    std::chrono::seconds LocalBound;  // from LastSync
  } Cases[] = {
      {"same clocks", 0s, 0s},
      {"Local 90 s behind", -90s, -90s},
      {"Local 90 s ahead: it may not have been before", 90s, 0s},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TPassClocks Now = ClocksAt(T, {Case.LocalShift, Case.LocalShift}, {}, 0s);
    TChangeWindows Windows;
    TSelectionBounds Bounds = Windows.Bounds(LastSync, Now, "yerel merkez");
    EXPECT_EQ(Bounds.Local, LastSync + Case.LocalBound - Unseen - Slack);
    EXPECT_EQ(Bounds.Merkez, LastSync - Unseen - Slack);
    EXPECT_FALSE(Bounds.LocalSeenUntil || Bounds.MerkezSeenUntil);  // every row may be new
    // What was remembered of other servers or of another last pass is not used either.
    Windows.Remember(LastSync, Now, "baska merkez", {LastSync, LastSync});
    EXPECT_EQ(Windows.Bounds(LastSync, Now, "yerel merkez").Merkez, LastSync - Unseen - Slack);
    Windows.Remember(LastSync - 30s, Now, "yerel merkez", {LastSync, LastSync});
    EXPECT_EQ(Windows.Bounds(LastSync, Now, "yerel merkez").Merkez, LastSync - Unseen - Slack);
  }
}

using ChangeWindowsPass = test::ChangeWindowTest;

TEST_F(ChangeWindowsPass, AChangeCommittedThreePassesLateStillTravels) {
  TDbConnection Local(LocalServer().DbConfig()), Merkez(MerkezServer().DbConfig()), Till(MerkezServer().DbConfig());
  for (TDbConnection* Db : {&Local, &Merkez, &Till}) Db->Connect();
  test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  Use(LocalServer().DbConfig(), TSyncMode::smFromMerkez);
  TSyncEngine Engine(Services());
  Engine.RunPass();
  ASSERT_EQ(test::Content(Local, "urunler"), test::Content(Merkez, "urunler"));

  // A till changes a price in a transaction it keeps open while three passes go by.
  Till.Execute("START TRANSACTION");
  Till.Execute("UPDATE urunler SET fiyat = 999.99 WHERE id = 7");
  const TDateTime Stamped =
      Till.Open("SELECT guncelleme_tarihi FROM urunler WHERE id = 7", TResultMode::rmBuffered).AsDateTime(0);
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
  EXPECT_EQ(test::Content(Local, "urunler"), test::Content(Merkez, "urunler"));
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
  ASSERT_LT(Now(Local), Now(Merkez) - 80s);
  test::AddUrunler(Local, 1, 20, "2024-01-01 10:00:00");
  test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  Use(Behind.DbConfig(), TSyncMode::smBoth);

  struct TCase {
    const char* Name;
    bool FreshEngine;  // a restarted service knows the last pass only from its clock file
    int Product;
    int Warnings;  // the difference is told when an engine first sees it
  } Cases[] = {{"the same engine", false, 3, 0}, {"a restarted engine", true, 4, 1}};
  auto Engine = std::make_unique<TSyncEngine>(Services());
  Engine->RunPass();
  EXPECT_TRUE(FLog.Has("⚠ SUNUCU SAATLERİ FARKLI: Local sunucu saati Merkez'den 90 saniye GERİ"));
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WaitPast(Merkez, FConfigManager.State().LastSyncTime);
    if (Case.FreshEngine) Engine = std::make_unique<TSyncEngine>(Services());
    Local.Execute("UPDATE urunler SET fiyat = 55.5 WHERE id = " + std::to_string(Case.Product));
    FLog.Clear();
    Engine->RunPass();
    EXPECT_EQ(Price(Merkez, Case.Product), "55.50");
    EXPECT_EQ(test::Content(Local, "urunler"), test::Content(Merkez, "urunler"));
    EXPECT_EQ(FLog.Count("⚠ SUNUCU SAATLERİ FARKLI: Local sunucu saati Merkez'den 90 saniye GERİ"), Case.Warnings);
    // The PC's clock agrees with Merkez's: the PC clock warning stays quiet.
    EXPECT_FALSE(FLog.Has("SAAT FARKI"));
  }
}

}  // namespace
}  // namespace korvel
