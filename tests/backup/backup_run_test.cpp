// One backup run: when it may run, the archive it leaves, retention, and two runs meeting.

#include "backup_fixture.h"

#include "platform/disk_flush.h"
#include "platform/utf8_path.h"
#include "support/file_size_limit.h"
#include "support/finishes_within.h"
#include "support/planted_pipe.h"

#include <zip.h>

#include <chrono>
#include <functional>
#include <thread>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class BackupRun : public TBackupFixture {
 protected:
  void SetUp() override { InstallStandIn(); }
};

TEST_F(BackupRun, RunsOnlyWhenAllowedAndWithAFolder) {
  const fs::path FileInTheWay = FRoot / "dosya";
  WriteFile(FileInTheWay, "x");
  struct TCase {
    bool Aktif;
    std::string Reason;
    std::string Folder;  // "" stays empty; others are below the scratch folder
    bool Result;
    std::vector<std::string> FirstLines;
  };
  const TCase Cases[] = {
      {false, "", "yedek", false, {}},
      {false, "Zamanlanmış - 2:00", "yedek", false, {}},
      {false, "manuel", "yedek", false, {}},  // letter case counts
      {false, "Manuel", "yedek", true, {"[INF] Yedekleme başlıyor... (Manuel)"}},
      {true, "", "yedek", true, {"[INF] Yedekleme başlıyor..."}},
      {true, "Zamanlanmış 2:00", "yeni/alt/klasor", true, {"[INF] Yedekleme başlıyor... (Zamanlanmış 2:00)"}},
      {true, "Manuel", "", false, {"[ERR] Yedekleme klasörü seçilmedi!"}},
      {true, "Manuel", "dosya/alt", false, {"[ERR] Klasör oluşturulamadı: Not a directory"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Aktif ? "active" : "inactive") + " '" + Case.Reason + "' in '" + Case.Folder + "'");
    auto Engine = MakeEngine();
    TBackupSettings Settings = this->Settings(Case.Aktif);
    Settings.Klasor = Case.Folder.empty() ? "" : (FRoot / Case.Folder).string();
    Engine->SetSettings(Settings);
    ClearLog();
    EXPECT_EQ(Engine->DoBackup(Case.Reason), Case.Result);
    const auto Messages = LogMessages();
    ASSERT_GE(Messages.size(), Case.FirstLines.size());
    EXPECT_EQ(std::vector<std::string>(Messages.begin(), Messages.begin() + long(Case.FirstLines.size())),
              Case.FirstLines);
    if (Case.FirstLines.empty()) {
      EXPECT_TRUE(Messages.empty());
    }
    if (Case.Result) {
      EXPECT_EQ(Messages.back(), "[OK] Yedek alındı: korveldb_2026-02-01_08-00.zip");
      EXPECT_TRUE(fs::exists(fs::path(Settings.Klasor) / "korveldb_2026-02-01_08-00.zip"));
    }
  }
}

TEST_F(BackupRun, ArchiveHoldsOneDeflatedEntryAndReplacesAnOldOne) {
  const fs::path ZipPath = BackupDir() / "korveldb_2026-02-01_08-00.zip";
  const fs::path OtherSource = FRoot / "eski.txt";
  WriteFile(OtherSource, "old");
  struct TCase {
    std::string Name;
    std::function<void()> Arrange;
  };
  const TCase Cases[] = {
      {"nothing there", [] {}},
      {"a file that is no archive", [&] { WriteFile(ZipPath, "not a zip"); }},
      {"an archive of the same minute with other entries",
       [&] {
         fs::create_directories(BackupDir());
         int Error = 0;
         zip_t* Archive = zip_open(ZipPath.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
         ASSERT_NE(Archive, nullptr);
         for (const char* Name : {"a.sql", "dir/b.sql"})
           zip_file_add(Archive, Name, zip_source_file(Archive, OtherSource.string().c_str(), 0, -1), 0);
         ASSERT_EQ(zip_close(Archive), 0);
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(BackupDir());
    Case.Arrange();
    auto Engine = MakeEngine();
    ASSERT_TRUE(Engine->DoBackup("Manuel"));
    EXPECT_EQ(BackupFiles(), std::vector<std::string>{"korveldb_2026-02-01_08-00.zip"});  // no .sql left
    const auto Entries = ReadZip(ZipPath.string());
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Name, "korveldb_2026-02-01_08-00.sql");
    EXPECT_EQ(Entries[0].Method, ZIP_CM_DEFLATE);
    EXPECT_EQ(Entries[0].Content, "-- stand-in dump of korveldb\n");
  }
}

// The complete dump is the backup and stays; no archive, not even a partial one, is left to pass
// for a backup.
TEST_F(BackupRun, ArchiveFailureKeepsTheDumpAndLeavesNoArchive) {
  constexpr std::uint64_t KDumpBytes = 64 * 1024;
  const std::string Sql = "korveldb_2026-02-01_08-00.sql";
  const std::string Zip = "korveldb_2026-02-01_08-00.zip";
  struct TCase {
    std::string Name;
    std::function<void()> Arrange;
    std::vector<std::string> FilesLeft;
  };
  const TCase Cases[] = {
      {"a folder where the archive goes",
       [&] { fs::create_directories(BackupDir() / Zip); },
       {Sql, Zip}},
      // Random bytes do not compress: the archive outgrows the limit the dump itself fits in.
      {"the disk fills up while the archive is written", [&] { SetStandIn("random-bytes", std::to_string(KDumpBytes)); }, {Sql}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(BackupDir());
    fs::remove(ToolDir() / "random-bytes");
    Case.Arrange();
    auto Engine = MakeEngine();
    ClearLog();
    {
      TFileSizeLimit Limit(KDumpBytes + 64);
      EXPECT_FALSE(Engine->DoBackup("Manuel"));
    }
    const auto Messages = LogMessages();
    ASSERT_GE(Messages.size(), 2u);
    EXPECT_EQ(Messages[Messages.size() - 2].rfind("[ERR] Zip sıkıştırma hatası: ", 0), 0u) << Messages[Messages.size() - 2];
    EXPECT_EQ(Messages.back(), "[ERR] Yedekleme başarısız!");
    EXPECT_EQ(BackupFiles(), Case.FilesLeft);
    EXPECT_GT(fs::file_size(BackupDir() / Sql), 0u);
  }
}

TEST_F(BackupRun, DatabaseNameCannotLeadOutOfTheFolder) {
  // Either system's separator: the same settings file may serve a Windows program.
  for (const char* Name : {"../disari", "..\\disari"}) {
    SCOPED_TRACE(Name);
    auto Engine = MakeEngine();
    Engine->Configure("127.0.0.1", 3307, "korvel", "", Name);
    ClearLog();
    EXPECT_FALSE(Engine->DoBackup("Manuel"));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"[INF] Yedekleme başlıyor... (Manuel)",
                                                       std::string("[ERR] Geçersiz veritabanı adı: ") + Name,
                                                       "[ERR] Yedekleme başarısız!"}));
    EXPECT_FALSE(fs::exists(ToolDir() / "cmdline.txt")) << "the tool was started";
    EXPECT_FALSE(fs::exists(FRoot / "disari_2026-02-01_08-00.zip"));
  }
}

// The backup folder may hold anyone's files: retention deletes only the archives the engine names
// for this database, by their creation day, and leaves everything else whatever its age.
TEST_F(BackupRun, RetentionDeletesOnlyOwnArchivesByCreationDay) {
  // Files cannot be given an old creation time, so "today" moves ahead instead.
  const TDate RealToday = DateOf(TSystemClock().Now());
  struct TCase {
    int DaysAhead;
    int SaklaSure;
    bool Deleted;
  };
  const TCase Cases[] = {
      {8, 7, true}, {7, 7, false}, {1, 0, true}, {0, 0, false},
      {0, -1, false},  // a negative retention keeps today's archives
  };
  const std::vector<std::string> Archives = {"korveldb_2020-01-01_00-00.zip", "korveldb_2026-12-31_23-59.zip"};
  const std::vector<std::string> Foreign = {
      "aile-fotograflari.zip", "muhasebe 2025.zip", "YABANCI.ZIP", "notlar.Zip",
      "digerdb_2020-01-01_00-00.zip",        // another database's
      "xkorveldb_2020-01-01_00-00.zip",      // names that almost match
      "korveldb_2020-01-03_00-00.ZIP",       //
      "korveldb_2020-01-01_00-00 (1).zip",   //
      "korveldb_2020-01-01_00-00.zip.zip",   //
      "korveldb-2020-01-01_00-00.zip",       //
      "korveldb_2020-1-01_00-00.zip",        //
      "korveldb_2020-01-01 00-00.zip",       //
      "korveldb_20200-01-01_00-00.zip",      //
      "korveldb_2020-13-01_00-00.zip",       // no such time
      "korveldb_2021-02-29_00-00.zip",       //
      "korveldb_2020-01-01_24-00.zip",       //
      "digerdb_2020-01-01_00-00.sql", "eski.zip.txt"};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.DaysAhead) + " days ahead, SaklaSure " + std::to_string(Case.SaklaSure));
    fs::remove_all(BackupDir());
    for (const auto& Name : Archives) WriteFile(BackupDir() / Name, "zip");
    for (const auto& Name : Foreign) WriteFile(BackupDir() / Name, "other");
    WriteFile(BackupDir() / "korveldb_2020-01-02_00-00.zip" / "ic.zip", "nested");
    FClock->Set(TDateTime(RealToday + std::chrono::days(Case.DaysAhead)) + 9h);

    auto Engine = MakeEngine();
    TBackupSettings Settings = this->Settings();
    Settings.SaklaSure = Case.SaklaSure;
    Engine->SetSettings(Settings);
    ClearLog();
    ASSERT_TRUE(Engine->DoBackup("Manuel"));

    const auto Files = BackupFiles();
    const auto Messages = LogMessages();
    for (const auto& Name : Archives) {
      EXPECT_EQ(Contains(Files, Name), !Case.Deleted) << Name;
      EXPECT_EQ(Contains(Messages, "[INF] Eski yedek silindi: " + Name), Case.Deleted) << Name;
    }
    for (const auto& Name : Foreign) EXPECT_TRUE(Contains(Files, Name)) << Name;
    EXPECT_TRUE(fs::exists(BackupDir() / "korveldb_2020-01-02_00-00.zip" / "ic.zip"));
  }
}

// What a run that broke off (a crash, a kill, a power cut) left of its own goes at the next run,
// once a newer archive exists or a day has passed; whatever else stands in the folder stays.
TEST_F(BackupRun, LeftoversOfBrokenOffRunsGoButNothingElse) {
  const std::vector<std::string> Leftovers = {"korveldb_2026-01-30_08-00.sql", "korveldb_2026-01-30_08-00.zip.Ab12cD",
                                              "korveldb_2026-01-31_21-00.zip.x7k2q9"};
  const std::vector<std::string> Others = {"korveldb_2026-01-30_08-00.sql.bak",
                                           "digerdb_2026-01-30_08-00.sql",
                                           "digerdb_2026-01-30_08-00.zip.Ab12cD",
                                           "korveldb_2026-01-30_08-00.zip.Ab12c",
                                           "korveldb_2026-01-30_08-00.zip.Ab-2cD",
                                           "korveldb_2026-13-30_08-00.sql",
                                           "notlar.sql"};
  const std::string OldArchive = "korveldb_2026-01-29_08-00.zip";
  enum TArchive { arNone, arBefore, arAfter };  // an archive made before or after the leftovers
  struct TCase {
    std::string Name;
    bool RunFails;
    TArchive Archive;
    int DaysAhead;  // of the clock, against the files' real creation
    bool LeftoversGo;
  };
  const TCase Cases[] = {
      {"a good run: its archive is newer than any leftover", false, arNone, 0, true},
      {"a failed run, leftovers younger than a day and than the newest archive", true, arBefore, 0, false},
      {"a failed run, leftovers older than the newest archive", true, arAfter, 0, true},
      {"a failed run, leftovers older than a day", true, arNone, 2, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(BackupDir());
    fs::remove(ToolDir() / "exit-code");
    if (Case.RunFails) SetStandIn("exit-code", "2");
    const auto MakeArchive = [&] {
      WriteFile(BackupDir() / OldArchive, "zip");
      std::this_thread::sleep_for(20ms);  // creation times apart
    };
    if (Case.Archive == arBefore) MakeArchive();
    for (const auto& Name : Leftovers) WriteFile(BackupDir() / Name, "yarim");
    for (const auto& Name : Others) WriteFile(BackupDir() / Name, "baskasinin");
    fs::create_directories(BackupDir() / "korveldb_2026-01-29_08-00.sql");  // a folder at a dump's name
    std::error_code NoLinks;                                                // not every system lets anyone plant one
    fs::create_symlink(FRoot / "disari.sql", BackupDir() / "korveldb_2026-01-28_08-00.sql", NoLinks);
    WriteFile(FRoot / "disari.sql", "disarida");
    std::this_thread::sleep_for(20ms);
    if (Case.Archive == arAfter) MakeArchive();
    FClock->Set(TSystemClock().Now() + std::chrono::days(Case.DaysAhead));

    auto Engine = MakeEngine();
    ClearLog();
    EXPECT_EQ(Engine->DoBackup("Manuel"), !Case.RunFails);
    const auto Files = BackupFiles();
    const auto Messages = LogMessages();
    for (const auto& Name : Leftovers) {
      EXPECT_EQ(Contains(Files, Name), !Case.LeftoversGo) << Name;
      EXPECT_EQ(Contains(Messages, "[INF] Yarım kalan yedek dosyası silindi: " + Name), Case.LeftoversGo) << Name;
    }
    for (const auto& Name : Others) EXPECT_TRUE(Contains(Files, Name)) << Name;
    EXPECT_TRUE(fs::is_directory(BackupDir() / "korveldb_2026-01-29_08-00.sql"));
    if (!NoLinks) {
      EXPECT_TRUE(fs::is_symlink(BackupDir() / "korveldb_2026-01-28_08-00.sql"));
    }
    EXPECT_EQ(ReadFile(FRoot / "disari.sql"), "disarida");
    EXPECT_EQ(Contains(Files, OldArchive), Case.Archive != arNone);
  }
}

// The archive's data and then the folder's entry reach the disk before the dump goes and before
// the backup is reported: a power cut at any point leaves a whole archive or still the dump.
TEST_F(BackupRun, ArchiveAndFolderAreFlushedBeforeTheDumpGoesAndTheBackupIsReported) {
  const fs::path Sql = BackupDir() / "korveldb_2026-02-01_08-00.sql";
  const fs::path Zip = BackupDir() / "korveldb_2026-02-01_08-00.zip";
  struct TFlush {
    std::string Path;
    bool DumpThere, ArchiveThere, Reported;
  };
  std::vector<TFlush> Flushes;
  SetFlushObserver([&](const std::string& APath) {
    Flushes.push_back(
        {APath, fs::exists(Sql), fs::exists(Zip), ReadFile(LogPath()).find("[OK] Yedek alındı") != std::string::npos});
  });
  auto Engine = MakeEngine();
  ClearLog();
  const bool Result = Engine->DoBackup("Manuel");
  SetFlushObserver({});
  ASSERT_TRUE(Result);
  ASSERT_EQ(Flushes.size(), 2u);
  // First the archive, still under its temporary name, then the folder with it at its own name.
  EXPECT_EQ(Flushes[0].Path.rfind(Utf8FromPath(Zip) + ".", 0), 0u) << Flushes[0].Path;
  EXPECT_TRUE(Flushes[0].DumpThere);
  EXPECT_FALSE(Flushes[0].ArchiveThere);
  EXPECT_EQ(PathFromUtf8(Flushes[1].Path), BackupDir());
  EXPECT_TRUE(Flushes[1].DumpThere);
  EXPECT_TRUE(Flushes[1].ArchiveThere);
  EXPECT_FALSE(Flushes[0].Reported || Flushes[1].Reported);
  EXPECT_FALSE(fs::exists(Sql));
  EXPECT_EQ(LogMessages().back(), "[OK] Yedek alındı: korveldb_2026-02-01_08-00.zip");
}

TEST_F(BackupRun, SecondRunOnTheSameFolderFailsCleanlyWhileTheFirstIsBusy) {
  // The panel and the service each have their own engine; here two engines play the two processes.
  SetStandIn("sleep", "2");
  auto First = MakeEngine();
  auto Second = MakeEngine();
  bool FirstResult = false;
  std::thread Runner([&] { FirstResult = First->DoBackup("Manuel"); });
  for (int I = 0; I < 500 && !fs::exists(ToolDir() / "cmdline.txt"); ++I) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Second->DoBackup("Manuel"));
  Runner.join();
  EXPECT_TRUE(FirstResult);
  const auto Messages = LogMessages();
  EXPECT_TRUE(Contains(Messages, "[ERR] Bu klasörde başka bir yedekleme sürüyor: " + BackupDir().string()));
  EXPECT_EQ(ReadZip((BackupDir() / "korveldb_2026-02-01_08-00.zip").string()).at(0).Content,
            "-- partial\n-- stand-in dump of korveldb\n");

  fs::remove(ToolDir() / "sleep");
  EXPECT_TRUE(Second->DoBackup("Manuel"));  // the lock went with the first run
}

// A link or a pipe at the backup log's name is never written through or waited on: one line on
// standard error says so, and the backup itself goes on.
TEST_F(BackupRun, ALinkOrAPipeAtTheLogsNameIsRefusedAndTheBackupGoesOn) {
  const fs::path Target = FRoot / "shadow";
  struct TCase {
    const char* Name;
    std::function<void()> Plant;
  };
  const TCase Cases[] = {
      {"a link to a file", [&] { fs::create_symlink(Target, LogPath()); }},
      {"a pipe", [&] { ASSERT_TRUE(PlantPipe(LogPath().string())); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(BackupDir());
    WriteFile(Target, "root:x\n");
    fs::create_directories(LogPath().parent_path());
    fs::remove(LogPath());
    Case.Plant();

    auto Result = std::make_shared<bool>(false);
    testing::internal::CaptureStderr();
    const bool Finished = test::FinishesWithin(60s, [this, Result] { *Result = MakeEngine()->DoBackup("Manuel"); });
    const std::string Err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Finished) << "blocked on the log's name";
    EXPECT_TRUE(*Result);
    EXPECT_EQ(BackupFiles(), std::vector<std::string>{"korveldb_2026-02-01_08-00.zip"});
    EXPECT_EQ(Err, "Log dosyası açılmadı, normal bir dosya değil: " + LogPath().string() + "\n");
    EXPECT_EQ(ReadFile(Target), "root:x\n");
  }
}

}  // namespace
}  // namespace korvel::test
