/*
 * Exercises the sync engine's passes and manual copies against two live servers, Local and Merkez:
 * full and incremental copies, empty destinations, the sales push and its marking, stops in the
 * middle of a copy, failing steps, the clock check and the missing-index warning. Each test seeds
 * tables through the fixture's own connections FLocal and FMerkez, sets the directions with
 * SetModes, then drives an engine either through RunPass (start, wait for the end of one pass,
 * stop) or through the manual copy methods. StopDuringCopyInto stalls a copy on a row lock to
 * catch the engine mid-statement. TOffsetClock is installed with SetClock, and TearDown removes it
 * again.
 */
#include "platform/clock.h"
#include "support/sample_data.h"
#include "sync/engine_fixture.h"
#include "sync/table_rows.h"

#include <chrono>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::EngineTest;
using test::LocalServer;
using test::MerkezServer;

// The system clock moved by an offset, read in whole seconds. It never answers in the last tenth
// of a second, so a server clock read right after it falls into the same second.
class TOffsetClock final : public TClock {
 public:
  explicit TOffsetClock(std::chrono::seconds AOffset) : FOffset(AOffset) {}
  // Example: a reading at x.950 s sleeps 1000 - 950 + 5 = 55 ms and is read again at about
  // (x+1).005 s, which floors to x+1 before the offset is added.
  TDateTime Now() const override {
    TDateTime Time = TSystemClock().Now();
    // Fraction is the time elapsed since the last whole second.
    const auto Fraction = Time - std::chrono::floor<std::chrono::seconds>(Time);
    if (Fraction > 900ms) {
      std::this_thread::sleep_for(1000ms - Fraction + 5ms);
      Time = TSystemClock().Now();
    }
    // Tests pass a negative offset when the PC is to run behind the server, so this reading comes
    // out earlier than the system time.
    return std::chrono::floor<std::chrono::seconds>(Time) + FOffset;
  }

 private:
  std::chrono::seconds FOffset;
};

class SyncPass : public EngineTest {
 protected:
  // FLocal and FMerkez are only used to seed and compare tables; the engine opens and logs its own
  // connections.
  void SetUp() override {
    EngineTest::SetUp();
    FLocal.Connect();
    FMerkez.Connect();
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
  }
  void TearDown() override {
    // Drops any clock a test installed, so an offset clock never carries over into the next test.
    SetClock(nullptr);
    EngineTest::TearDown();
  }

  // Periyot 1 with Birim "Dakika" gives the 60-second wait that the first test reads back as
  // "Sonraki sync: 60 saniye sonra".
  void SetModes(TSyncMode AUrunler, TSyncMode ASatislar) {
    TAppConfig Config = FConfigManager.Config();
    Config.Sync.Aktif = true;
    Config.Sync.Periyot = 1;
    Config.Sync.Birim = "Dakika";
    Config.Sync.Urunler = AUrunler;
    Config.Sync.Satislar = ASatislar;
    SaveConfig(Config);
  }

  // Starts an engine, lets it run one pass and stops it.
  void RunPass() {
    // Cleared first so that Done, Has and IndexOf only see the lines of this one pass.
    FLog.Clear();
    TSyncEngine Engine(Services());
    Engine.Start();
    // "Sonraki sync: " is logged once a pass has ended and the next one is scheduled, so the stop
    // comes after exactly one finished pass.
    ASSERT_TRUE(FLog.WaitFor("Sonraki sync: "));
    Engine.StopSync();
    Engine.WaitFor();
    // Read after WaitFor, so this is the engine's final status; the tests expect ssStopped.
    FStatus = Engine.Status();
  }

  // The number in the first line starting with APrefix ("Ürünler alındı: " ...), or -1.
  int Done(const std::string& APrefix) const {
    // rfind(APrefix, 0) == 0 is a starts-with test; stoi then reads the digits that follow, so
    // "Ürünler alındı: 150" gives 150.
    for (const auto& Message : FLog.Messages())
      if (Message.rfind(APrefix, 0) == 0) return std::stoi(Message.substr(APrefix.size()));
    return -1;
  }

  // Runs a started engine's pass until its first copy statement into ATable of AServer waits for
  // a row that another session holds uncommitted (key 1), asks for the stop there, and lets the
  // statement finish.
  void StopDuringCopyInto(test::TTestServer& AServer, const std::string& ATable) {
    // A separate session inserts key 1 in an open transaction; the engine's copy statement that
    // touches that row then waits on the row lock.
    TDbConnection Holder(AServer.DbConfig());
    Holder.Connect();
    Holder.Execute("START TRANSACTION");
    if (ATable == "urunler")
      test::AddUrunler(Holder, 1, 1, "2000-01-01 00:00:00");
    else
      test::AddSatislar(Holder, 1, 1, "2000-01-01 00:00:00", "1");
    TSyncEngine Engine(Services());
    Engine.Start();
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    bool Waiting = false;
    while (!Waiting && std::chrono::steady_clock::now() < Deadline) {
      // A REPLACE INTO showing up in the process list while the row is still held means the copy
      // statement is blocked, polled every 5 ms for up to 20 s.
      Waiting = test::Count(Holder, "information_schema.PROCESSLIST WHERE INFO LIKE 'REPLACE INTO%'") > 0;
      std::this_thread::sleep_for(5ms);
    }
    // The stop is requested while the statement is still blocked, and only then is the lock
    // released; the callers expect exactly the first 100 rows written, so the blocked statement
    // finishes and no later one runs.
    Engine.StopSync();
    // Rolling back also removes the holder's own row, so the destination holds only what the
    // engine wrote.
    Holder.Execute("ROLLBACK");
    Engine.WaitFor();
    FStatus = Engine.Status();
    // Checked only after WaitFor, so the engine is always stopped and joined even when this
    // assertion fails.
    ASSERT_TRUE(Waiting) << "no copy statement waited";
  }

  TDbConnection FLocal{LocalServer().DbConfig()};
  TDbConnection FMerkez{MerkezServer().DbConfig()};
  // Final status of the last engine run through RunPass or StopDuringCopyInto.
  TSyncStatus FStatus = TSyncStatus::ssIdle;
};

TEST_F(SyncPass, AFirstPassCopiesEverythingAndTheNextOnlyWhatChanged) {
  test::FillSampleData(MerkezServer(), 150, 0);
  // Every Merkez row gets one change time, older than the three Local-only rows added next.
  MerkezServer().Exec("UPDATE urunler SET guncelleme_tarihi = '2024-01-01 10:00:00'");
  test::AddUrunler(FLocal, 1001, 1003, "2024-01-02 10:00:00");
  SetModes(TSyncMode::smBoth, TSyncMode::smDisabled);

  RunPass();
  // The first pass is a full copy: all 150 Merkez rows reach Local.
  EXPECT_EQ(Done("Ürünler alındı: "), 150);
  // The rows just pulled are not written back: Merkez holds them as they are.
  EXPECT_EQ(Done("Ürünler gönderildi: "), 3);
  EXPECT_EQ(test::Content(FLocal, "urunler"), test::Content(FMerkez, "urunler"));
  // Pull comes before push within a pass.
  EXPECT_LT(FLog.IndexOf("Ürünler alındı: "), FLog.IndexOf("Ürünler gönderildi: "));
  EXPECT_FALSE(FLog.Has("Local tablo bos"));
  EXPECT_FALSE(FLog.Has("Merkez tablo bos"));
  EXPECT_FALSE(FLog.Has("Satışlar sync başlıyor..."));
  EXPECT_TRUE(FLog.Has("Sonraki sync: 60 saniye sonra"));
  EXPECT_EQ(FStatus, TSyncStatus::ssStopped);
  const TSyncState First = FConfigManager.State();
  EXPECT_EQ(First.LastSyncStatus, "Basarili");
  // LastSyncTime must fall within the 30 s before Merkez's own NOW(), and not after it.
  const TDateTime ServerNow = FMerkez.Open("SELECT NOW()", TResultMode::rmBuffered).AsDateTime(0);
  EXPECT_LE(ServerNow - First.LastSyncTime, std::chrono::milliseconds(30s));
  EXPECT_GE(ServerNow - First.LastSyncTime, std::chrono::milliseconds(0s));

  // Two changes at the centre travel to Local, and not back (Merkez holds them already).
  FMerkez.Execute("UPDATE urunler SET fiyat = fiyat + 1, guncelleme_tarihi = NOW() WHERE id IN (2, 4)");
  RunPass();
  // Only ids 2 and 4 changed after the last sync time, so the incremental pull brings exactly 2.
  EXPECT_EQ(Done("Ürünler alındı: "), 2);
  EXPECT_EQ(Done("Ürünler gönderildi: "), 0);
  EXPECT_GE(FConfigManager.State().LastSyncTime, First.LastSyncTime);
  EXPECT_EQ(test::Content(FLocal, "urunler"), test::Content(FMerkez, "urunler"));
}

TEST_F(SyncPass, AnEmptyDestinationIsAnnouncedAndFilledWhateverLastSyncSays) {
  struct TCase {
    TSyncMode Urunler, Satislar;
    bool FillLocal;
    const char* EmptyLine;
    const char* DoneLine;
    const char* Table;
  } Cases[] = {
      {TSyncMode::smFromMerkez, TSyncMode::smDisabled, false, "Local tablo bos, tum veriler aliniyor...",
       "Ürünler alındı: ", "urunler"},
      {TSyncMode::smToMerkez, TSyncMode::smDisabled, true, "Merkez tablo bos, tum veriler gonderiliyor...",
       "Ürünler gönderildi: ", "urunler"},
      {TSyncMode::smDisabled, TSyncMode::smFromMerkez, false,
       "Local satislar tablosu bos, tum veriler aliniyor...", "Satışlar alındı: ", "satislar"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.EmptyLine);
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
    // The source is Local only for the push case; the destination is always the other, freshly
    // reset side, so it is empty.
    TDbConnection& Source = Case.FillLocal ? FLocal : FMerkez;
    if (std::string(Case.Table) == "urunler")
      test::AddUrunler(Source, 1, 4, "2020-05-05 05:05:05");
    else
      test::AddSatislar(Source, 1, 4, "2020-05-05 05:05:05", "1");
    // A last sync time in 2030 would select nothing incrementally; the 4 rows still arrive because
    // an empty destination is filled in full.
    FConfigManager.SetState({MakeDateTime(2030, 1, 1), "Basarili"});
    SetModes(Case.Urunler, Case.Satislar);
    RunPass();
    EXPECT_TRUE(FLog.Has(Case.EmptyLine));
    EXPECT_EQ(Done(Case.DoneLine), 4);
    EXPECT_EQ(test::Content(FLocal, Case.Table), test::Content(FMerkez, Case.Table));
  }
}

TEST_F(SyncPass, UnsentSalesAreSentAndMarkedByOneStatement) {
  test::AddSatislar(FLocal, 1, 12, "2024-03-01 12:00:00", "1");
  // Unsent means NULL or 0: ids 7 and 12 get NULL, id 9 gets 0, so 3 of the 12 sales are to be
  // sent.
  FLocal.Execute("UPDATE satislar SET sync_durumu = NULL WHERE id IN (7, 12)");
  FLocal.Execute("UPDATE satislar SET sync_durumu = 0 WHERE id = 9");
  SetModes(TSyncMode::smDisabled, TSyncMode::smToMerkez);

  const std::int64_t UpdatesBefore = LocalServer().StatusCounter("Com_update");
  RunPass();
  // A Com_update delta of exactly 1 shows that all three sent rows are marked by a single UPDATE.
  EXPECT_EQ(LocalServer().StatusCounter("Com_update") - UpdatesBefore, 1);
  EXPECT_EQ(Done("Satışlar gönderildi: "), 3);
  EXPECT_FALSE(FLog.Has("Local satislar tablosu bos"));
  EXPECT_EQ(test::Ids(FMerkez, "satislar"), "7,9,12");
  // They reach the centre with the state they had at the branch; only the branch rows are marked.
  EXPECT_EQ(test::Count(FMerkez, "satislar WHERE sync_durumu IS NULL"), 2);
  EXPECT_EQ(test::Count(FLocal, "satislar WHERE sync_durumu = 1"), 12);

  // Nothing is left unsent, so the second pass logs "Gönderilecek satış yok", sends nothing and
  // still completes.
  RunPass();
  EXPECT_TRUE(FLog.Has("Gönderilecek satış yok"));
  EXPECT_FALSE(FLog.Has("Satışlar gönderildi: "));
  EXPECT_TRUE(FLog.Has("--- Sync tamamlandı ---"));
}

TEST_F(SyncPass, ASaleCorrectedAfterItWasReadForAPushStaysUnsentAndTravelsAgain) {
  test::AddSatislar(FLocal, 1, 300, "2024-03-01 12:00:00", "NULL");
  TSyncEngine Engine(Services());
  // The till holds sale 150 while the push reads and sends it; the marking statement then waits
  // for it, and meanwhile the till corrects the amount and marks the sale unsent again.
  TDbConnection Till(LocalServer().DbConfig());
  Till.Connect();
  Till.Execute("START TRANSACTION");
  // FOR UPDATE lets the push read and send sale 150, but makes the later marking UPDATE wait for
  // this transaction.
  Till.Open("SELECT * FROM satislar WHERE id = 150 FOR UPDATE", TResultMode::rmBuffered);
  bool Pushed = false;
  // Runs on its own thread because the push blocks until the till commits; Pushed is read only
  // after join.
  std::thread Push([&] { Pushed = Engine.ManualSyncSatislarToMerkez(); });
  bool Waiting = false;
  for (const auto Deadline = std::chrono::steady_clock::now() + 20s;
       !Waiting && std::chrono::steady_clock::now() < Deadline; std::this_thread::sleep_for(5ms))
    Waiting = test::Count(Till, "information_schema.PROCESSLIST WHERE INFO LIKE 'UPDATE satislar SET sync_durumu%'") > 0;
  // This change commits before the marking goes on, and the marking then leaves sale 150 at 0: 299
  // rows marked, 150 still unsent.
  Till.Execute("UPDATE satislar SET toplam_tutar = 99.90, sync_durumu = 0 WHERE id = 150");
  Till.Execute("COMMIT");
  Push.join();
  ASSERT_TRUE(Waiting) << "the marking statement never waited";
  EXPECT_TRUE(Pushed);
  EXPECT_TRUE(FLog.Has("Manuel sync: 300 satış merkeze gönderildi"));
  EXPECT_EQ(test::Count(FLocal, "satislar WHERE sync_durumu = 1"), 299);
  EXPECT_EQ(test::Ids(FLocal, "satislar WHERE sync_durumu = 0"), "150");

  FLog.Clear();
  // Only sale 150 is unsent, so the second push sends that one row, with the corrected amount
  // 99.90.
  EXPECT_TRUE(Engine.ManualSyncSatislarToMerkez());
  EXPECT_TRUE(FLog.Has("Manuel sync: 1 satış merkeze gönderildi"));
  EXPECT_EQ(test::Count(FMerkez, "satislar WHERE id = 150 AND toplam_tutar = 99.90"), 1);
  EXPECT_EQ(test::Count(FLocal, "satislar WHERE sync_durumu = 1"), 300);
}

TEST_F(SyncPass, AChangeOfTheServersSqlModeBetweenTwoLongCopiesNeverEndsALiteralEarly) {
  // Long copies of text full of quotes and backslashes; between them the branch server is set to
  // read backslashes as ordinary characters, which connections opened from then on take over.
  FMerkez.Execute(R"(INSERT INTO urunler (id, barkod, urun_adi, fiyat) SELECT seq, seq,
                     CONCAT('it\'s \\', seq, '\\'), 1 FROM seq_1_to_3000)");
  // Captures the global sql_mode on construction and writes it back on destruction, even when an
  // ASSERT ends the test early.
  struct TModeRestore {
    std::string Mode = LocalServer().Scalar("SELECT @@GLOBAL.sql_mode");
    ~TModeRestore() { LocalServer().Exec("SET GLOBAL sql_mode = '" + Mode + "'"); }
  } Restore;
  TSyncEngine Engine(Services());
  ASSERT_TRUE(Engine.ManualSyncUrunlerFromMerkez());
  // The first change turns NO_BACKSLASH_ESCAPES on and the second turns it off, so one copy runs
  // under each reading of backslashes.
  for (const char* Change : {"SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES')",
                             "SET GLOBAL sql_mode = REPLACE(@@GLOBAL.sql_mode, 'NO_BACKSLASH_ESCAPES', '')"}) {
    SCOPED_TRACE(Change);
    LocalServer().Exec(Change);
    // Every row changes, adding a quote and a backslash, so each copy moves all 3000 rows under
    // the new mode.
    FMerkez.Execute(R"(UPDATE urunler SET urun_adi = CONCAT(urun_adi, '\'\\x'), fiyat = fiyat + 1)");
    FLog.Clear();
    EXPECT_TRUE(Engine.ManualSyncUrunlerFromMerkez());
    EXPECT_TRUE(FLog.Has("Manuel sync: 3000 ürün merkezden alındı"));
    // Equal checksums mean the copied text arrived byte for byte.
    EXPECT_EQ(test::Checksum(FLocal, "urunler"), test::Checksum(FMerkez, "urunler"));
  }
}

TEST_F(SyncPass, AStopDuringACopyEndsThePassWithoutTouchingTheState) {
  test::AddUrunler(FMerkez, 1, 1000, "2024-01-01 10:00:00");
  SetModes(TSyncMode::smFromMerkez, TSyncMode::smToMerkez);
  const TSyncState Before{MakeDateTime(2020, 1, 1), "Hata: eski"};
  FConfigManager.SetState(Before);

  StopDuringCopyInto(LocalServer(), "urunler");
  // Only the statement that was blocked on key 1 finished: 100 of the 1000 products.
  EXPECT_EQ(Done("Ürünler alındı: "), 100);
  EXPECT_FALSE(FLog.Has("Satışlar sync başlıyor..."));
  EXPECT_FALSE(FLog.Has("--- Sync tamamlandı ---"));
  // A stopped pass leaves the stored state exactly as it was, old error text included.
  EXPECT_EQ(FConfigManager.State(), Before);
  EXPECT_EQ(FStatus, TSyncStatus::ssStopped);
  // The engine's stop line is the very last message, so nothing ran after the stop.
  EXPECT_EQ(FLog.Messages().back(), "=== KorvelServis Sync Engine Durduruldu ===");
  EXPECT_EQ(test::Count(FLocal, "urunler"), 100);
}

TEST_F(SyncPass, AStoppedSalesPushMarksOnlyTheRowsThatReachedTheCentre) {
  test::AddSatislar(FLocal, 1, 250, "2024-03-01 12:00:00", "NULL");
  SetModes(TSyncMode::smDisabled, TSyncMode::smToMerkez);

  StopDuringCopyInto(MerkezServer(), "satislar");
  EXPECT_EQ(Done("Satışlar gönderildi: "), 100);
  EXPECT_EQ(test::Count(FMerkez, "satislar"), 100);
  // Only the 100 sales that reached Merkez are marked, and their ids match Merkez's exactly.
  EXPECT_EQ(test::Count(FLocal, "satislar WHERE sync_durumu = 1"), 100);
  EXPECT_EQ(test::Ids(FLocal, "satislar WHERE sync_durumu = 1"), test::Ids(FMerkez, "satislar"));
}

TEST_F(SyncPass, AFailedProductsStepEndsThePassAndRecordsTheError) {
  test::AddUrunler(FMerkez, 1, 3, "2024-01-01 10:00:00");
  test::AddSatislar(FLocal, 1, 3, "2024-03-01 12:00:00", "NULL");
  // With this Local column gone the products step fails, and the error text names the column.
  FLocal.Execute("ALTER TABLE urunler DROP COLUMN " + std::string(test::KDroppableUrunColumn));
  SetModes(TSyncMode::smFromMerkez, TSyncMode::smToMerkez);
  const TDateTime OldTime = MakeDateTime(2021, 6, 7, 8, 9, 10);
  FConfigManager.SetState({OldTime, "Basarili"});

  TSyncEngine Engine(Services());
  // The callback may run on the engine's thread, so Seen is guarded by Lock, also when it is read
  // at the end.
  std::mutex Lock;
  std::vector<std::pair<TSyncStatus, std::string>> Seen;
  Engine.SetOnStatusChange([&](TSyncStatus AStatus, const std::string& AMessage) {
    std::lock_guard Guard(Lock);
    Seen.emplace_back(AStatus, AMessage);
  });
  Engine.Start();
  ASSERT_TRUE(FLog.WaitFor("Sonraki sync: "));
  Engine.StopSync();
  Engine.WaitFor();

  const int ErrorLine = FLog.IndexOf("Sync hatası: ");
  ASSERT_GE(ErrorLine, 0);
  const std::string Message = FLog.Messages()[std::size_t(ErrorLine)].substr(std::string("Sync hatası: ").size());
  EXPECT_NE(Message.find(test::KDroppableUrunColumn), std::string::npos) << Message;
  EXPECT_EQ(FLog.Lines()[std::size_t(ErrorLine)].Level, TLogLevel::llError);
  EXPECT_FALSE(FLog.Has("Satışlar sync başlıyor..."));
  EXPECT_EQ(test::Count(FMerkez, "satislar"), 0);
  // A failed pass keeps the old sync time and stores "Hata: " followed by the error message.
  EXPECT_EQ(FConfigManager.State(), (TSyncState{OldTime, "Hata: " + Message}));
  std::lock_guard Guard(Lock);
  ASSERT_GE(Seen.size(), 2u);
  // The entry before the last is the error, carrying the same message as the log line.
  EXPECT_EQ(Seen[Seen.size() - 2], std::make_pair(TSyncStatus::ssError, Message));
}

TEST_F(SyncPass, TheClockCheckWarnsFromAMinuteOfDifference) {
  struct TCase {
    int PcBehindServer;  // seconds
    TLogLevel Level;
    const char* Line;
  } Cases[] = {
      {59, TLogLevel::llDebug, "Saat farkı: 59 saniye (OK)"},
      {60, TLogLevel::llWarning, "⚠ SAAT FARKI: PC saati 1 dakika GERİ!"},
      {-150, TLogLevel::llWarning, "⚠ SAAT FARKI: PC saati 2 dakika İLERİ!"},
  };
  SetModes(TSyncMode::smDisabled, TSyncMode::smDisabled);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    // A negative offset of PcBehindServer seconds puts the PC clock that far behind the server;
    // -150 puts it ahead.
    SetClock(std::make_shared<TOffsetClock>(std::chrono::seconds(-Case.PcBehindServer)));
    RunPass();
    const int Index = FLog.IndexOf(Case.Line);
    ASSERT_GE(Index, 0);
    const auto Lines = FLog.Lines();
    EXPECT_EQ(Lines[std::size_t(Index)].Level, Case.Level);
    if (Case.Level == TLogLevel::llWarning) {
      // In a warning case the debug "Saat farkı: " line is not logged as well.
      EXPECT_FALSE(FLog.Has("Saat farkı: "));
      ASSERT_LT(std::size_t(Index) + 1, Lines.size());
      EXPECT_EQ(Lines[std::size_t(Index) + 1].Message.rfind("  Sunucu: ", 0), 0u);
      // The length check against a template with two HH:MM:SS times means the next line gives both
      // times in that form.
      EXPECT_EQ(Lines[std::size_t(Index) + 1].Message.size(), std::string("  Sunucu: 00:00:00 | PC: 00:00:00").size());
    }
  }
}

TEST_F(SyncPass, AManualCopyThatFailsPartWayKeepsWhatWasWrittenAndTheNextOneReconnects) {
  test::AddUrunler(FMerkez, 1, 450, "2024-01-01 10:00:00");
  // AddUrunler makes barkod '869' followed by the id, so only product 150 breaks the check: the
  // first 100 rows are written and the statement carrying rows 101 to 200 fails.
  FLocal.Execute("ALTER TABLE urunler ADD CONSTRAINT kisit_deneme CHECK (barkod <> '869150')");
  TSyncEngine Engine(Services());

  // A failed manual copy returns false and keeps the 100 rows it already wrote.
  EXPECT_FALSE(Engine.ManualSyncUrunlerFromMerkez());
  EXPECT_TRUE(FLog.Has("Manuel sync hatası: "));
  EXPECT_EQ(test::Count(FLocal, "urunler"), 100);

  FLocal.Execute("ALTER TABLE urunler DROP CONSTRAINT kisit_deneme");
  FLog.Clear();
  EXPECT_TRUE(Engine.ManualSyncUrunlerFromMerkez());
  // The failed copy's source was cut with rows still unread, so Merkez is connected afresh.
  EXPECT_TRUE(FLog.Has("Merkez DB bağlantısı açılıyor: "));
  // The rows the failed copy wrote are alike already: only the rest is written.
  EXPECT_TRUE(FLog.Has("Manuel sync: 350 ürün merkezden alındı"));
  EXPECT_EQ(test::Content(FLocal, "urunler"), test::Content(FMerkez, "urunler"));
}

TEST_F(SyncPass, ManualCopiesIgnoreDirectionsAndState) {
  // Merkez holds products 1 to 3 and Local holds 4 and 5.
  test::AddUrunler(FMerkez, 1, 3, "2024-01-01 10:00:00");
  test::AddUrunler(FLocal, 4, 5, "2024-01-01 10:00:00");
  test::AddSatislar(FMerkez, 1, 1, "2024-01-01 10:00:00", "1", "NOW() - INTERVAL 1 DAY");
  test::AddSatislar(FMerkez, 2, 2, "2024-01-01 10:00:00", "1", "NOW() - INTERVAL 8 DAY");
  // Sale 1 is one day old, sale 2 eight days, sale 3 one hour short of seven days; the pull brings
  // 1 and 3 and leaves 2.
  test::AddSatislar(FMerkez, 3, 3, "2024-01-01 10:00:00", "0", "NOW() - INTERVAL 7 DAY + INTERVAL 1 HOUR");
  SetModes(TSyncMode::smDisabled, TSyncMode::smDisabled);
  const TSyncState Before = FConfigManager.State();
  TSyncEngine Engine(Services());

  struct TCase {
    // Pointer to the manual copy method to call for this case.
    bool (TSyncEngine::*Copy)();
    const char* Line;
  } Cases[] = {
      {&TSyncEngine::ManualSyncUrunlerFromMerkez, "Manuel sync: 3 ürün merkezden alındı"},
      // The three products just taken from Merkez are alike there: only the branch's own two are written.
      {&TSyncEngine::ManualSyncUrunlerToMerkez, "Manuel sync: 2 ürün merkeze gönderildi"},
      {&TSyncEngine::ManualSyncSatislarFromMerkez, "Manuel sync: 2 satış merkezden alındı"},
      // The pulled sale 3 arrived unsent: Merkez holds it as it is, so it is marked without a write.
      {&TSyncEngine::ManualSyncSatislarToMerkez, "Manuel sync: 0 satış merkeze gönderildi"},
      {&TSyncEngine::ManualSyncSatislarToMerkez, "Gönderilecek satış yok"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    FLog.Clear();
    // The calls share one engine in order: each case depends on what the cases before it copied.
    EXPECT_TRUE((Engine.*Case.Copy)());
    EXPECT_TRUE(FLog.Has(Case.Line));
  }
  EXPECT_EQ(test::Ids(FLocal, "satislar WHERE sync_durumu = 1"), "1,3");
  // Manual copies never change the stored sync state.
  EXPECT_EQ(FConfigManager.State(), Before);

  // A broken copy is reported and the result is false.
  FMerkez.Execute("DROP TABLE urunler");
  FLog.Clear();
  EXPECT_FALSE(Engine.ManualSyncUrunlerFromMerkez());
  EXPECT_TRUE(FLog.Has("Manuel sync hatası: "));
}

TEST_F(SyncPass, AFailedSalesPushMarksNothingAndTheNextPushSendsEverything) {
  test::AddSatislar(FLocal, 1, 450, "2024-03-01 12:00:00", "NULL");
  // The sale with fis_no 'F-150' breaks this check, so the first 100 sales reach Merkez and the
  // statement carrying 101 to 200 fails.
  FMerkez.Execute("ALTER TABLE satislar ADD CONSTRAINT kisit_deneme CHECK (fis_no <> 'F-150')");
  TSyncEngine Engine(Services());

  EXPECT_FALSE(Engine.ManualSyncSatislarToMerkez());
  EXPECT_TRUE(FLog.Has("Manuel sync hatası: "));
  EXPECT_EQ(test::Count(FMerkez, "satislar"), 100);
  // The push failed, so not even the 100 that did arrive are marked.
  EXPECT_EQ(test::Count(FLocal, "satislar WHERE sync_durumu = 1"), 0);

  FMerkez.Execute("ALTER TABLE satislar DROP CONSTRAINT kisit_deneme");
  FLog.Clear();
  EXPECT_TRUE(Engine.ManualSyncSatislarToMerkez());
  // The 100 the failed push wrote are there as they are: marked, not written again.
  EXPECT_TRUE(FLog.Has("Manuel sync: 350 satış merkeze gönderildi"));
  EXPECT_EQ(test::Ids(FLocal, "satislar WHERE sync_durumu = 1"), test::Ids(FMerkez, "satislar"));
  EXPECT_EQ(test::Count(FMerkez, "satislar"), 450);
}

TEST_F(SyncPass, AnIncrementalSelectionWithoutAnIndexIsPointedOutOncePerConnection) {
  const std::string Warning = "guncelleme_tarihi sütununda indeks yok";
  struct TCase {
    bool DropIndex;
    int WarningsPerEngine;
  } Cases[] = {{false, 0}, {true, 1}};
  SetModes(TSyncMode::smFromMerkez, TSyncMode::smDisabled);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.DropIndex);
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
    test::AddUrunler(FMerkez, 1, 5, "2024-01-01 10:00:00");
    test::AddUrunler(FLocal, 1, 2, "2024-01-01 10:00:00");
    if (Case.DropIndex) FMerkez.Execute("ALTER TABLE urunler DROP INDEX ix_urunler_guncelleme_tarihi");
    // Local is not empty and the last sync time is in the past, so each pass makes an incremental
    // selection on Merkez.
    FConfigManager.SetState({MakeDateTime(2023, 1, 1), "Basarili"});
    FLog.Clear();
    {
      TSyncEngine Engine(Services());
      Engine.RunPass();
      // A second pass on the same engine adds no second warning.
      Engine.RunPass();
    }
    // A new engine and its new connection warn again.
    TSyncEngine Fresh(Services());
    Fresh.RunPass();

    int Warnings = 0;
    for (const auto& Line : FLog.Lines()) {
      if (Line.Message.find(Warning) == std::string::npos) continue;
      ++Warnings;
      EXPECT_EQ(Line.Level, TLogLevel::llWarning);
      EXPECT_EQ(Line.Message.rfind("urunler ", 0), 0u) << Line.Message;
      // The warning names Merkez's connection settings as DbConfigToText writes them.
      EXPECT_NE(Line.Message.find(DbConfigToText(MerkezServer().DbConfig())), std::string::npos) << Line.Message;
    }
    EXPECT_EQ(Warnings, 2 * Case.WarningsPerEngine);
    int Passes = 0;
    for (const auto& Message : FLog.Messages()) Passes += Message == "--- Sync tamamlandı ---";
    EXPECT_EQ(Passes, 3);
    EXPECT_FALSE(FLog.Has("Local tablo bos"));
    EXPECT_EQ(test::Checksum(FLocal, "urunler"), test::Checksum(FMerkez, "urunler"));
  }
}

}  // namespace
}  // namespace korvel
