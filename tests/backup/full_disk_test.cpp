// Backups that recover: a backup folder that fills up for real (a small file system of its own)
// with the real dump tool, days passed on the engine's clock, and a run killed half-way.

#include "backup_fixture.h"

#include "backup/backup_names.h"
#include "small_folder.h"
#include "support/child_process.h"
#include "support/test_servers.h"

#include <csignal>
#include <thread>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uintmax_t KPage = 4096;

class FullDisk : public TBackupFixture {
 protected:
  void SetUp() override {
    LocalServer().ResetSchema();
    // Some 4 MB of dump that packs to a fifth or so: random hex beside repeated text.
    LocalServer().Exec(
        "INSERT INTO urunler (barkod, urun_adi, fiyat) SELECT seq, CONCAT(MD5(RAND()), MD5(RAND()), "
        "REPEAT('x', 100)), 1 FROM seq_1_to_18000");
  }

  std::unique_ptr<TBackupEngine> RealEngine(const fs::path& AFolder) {
    auto Engine = MakeEngine();
    Engine->Configure(LocalServer().DbConfig().Host, LocalServer().DbConfig().Port, "root", TestPassword(),
                      LocalServer().DbConfig().Database);
    TBackupSettings Settings = this->Settings();
    Settings.Klasor = AFolder.string();
    Settings.SaklaSure = 3;
    Engine->SetSettings(Settings);
    return Engine;
  }
};

// Days 0 to 2 fill the folder so far that on day 3 the dump still fits but its archive does not.
// The folder must not stay full for good: what broke off goes at the next run, and once the
// archives are past retention, room is made for a new backup, before the dump (the engine knows
// what the last one needed) or after a run that failed for want of room (a service restarted
// does not). Until then nothing expired is there to delete and every archive stays.
TEST_F(FullDisk, BackupsComeBackOnceRetentionMakesRoom) {
  // What one backup of this database takes, measured in a roomy folder.
  auto Probe = RealEngine(FRoot / "olcum");
  ASSERT_TRUE(Probe->DoBackup("Manuel")) << ReadFile(LogPath());
  const fs::path ProbeZip = FRoot / "olcum" / "korveldb_2026-02-01_08-00.zip";
  const std::uintmax_t Archive = fs::file_size(ProbeZip);
  const std::uintmax_t Dump = ReadZip(ProbeZip.string()).at(0).Content.size();
  ASSERT_GT(Archive, 16 * KPage) << "the archive must outgrow the slack";
  // Room for three archives and a dump, and half an archive more.
  const std::uintmax_t Size = (Dump + 3 * Archive + Archive / 2) / KPage * KPage + 4 * KPage;

  struct TCase {
    std::string Name;
    bool NewEngineEveryDay;
    std::vector<bool> Results;  // day by day
  };
  const TCase Cases[] = {
      {"a service that runs on", false, {true, true, true, false, true}},
      {"a service started anew every day", true, {true, true, true, false, false, true}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(BackupDir());
    fs::create_directories(BackupDir());
    TSmallFolder Small(BackupDir(), Size);
    if (!Small.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (" << Small.Error() << ")";

    // The files' creation times are the real ones: day 0 is today.
    const TDateTime Day0 = TSystemClock().Now();
    std::unique_ptr<TBackupEngine> Engine;
    std::string LastArchive;
    for (std::size_t Day = 0; Day < Case.Results.size(); ++Day) {
      SCOPED_TRACE("day " + std::to_string(Day));
      FClock->Set(Day0 + std::chrono::days(Day));
      if (!Engine || Case.NewEngineEveryDay) Engine = RealEngine(BackupDir());
      ClearLog();
      ASSERT_EQ(Engine->DoBackup("Zamanlanmış 8:00"), Case.Results[Day]) << ReadFile(LogPath());
      const std::string Stem = BackupFileStem("korveldb", FClock->Now());
      if (Day == 3) {
        // The archive did not fit: the dump is kept, no part of an archive, nothing expired deleted.
        const auto Messages = LogMessages();
        EXPECT_TRUE(std::any_of(Messages.begin(), Messages.end(), [](const std::string& M) {
          return M.rfind("[ERR] Zip sıkıştırma hatası: ", 0) == 0;
        })) << ReadFile(LogPath());
        const auto Files = BackupFiles();
        EXPECT_EQ(Files.size(), 4u);
        EXPECT_TRUE(Contains(Files, Stem + ".sql"));
        EXPECT_TRUE(Contains(Files, LastArchive));
      }
      if (Case.Results[Day]) LastArchive = Stem + ".zip";
    }
    // Backups are made again, and the folder holds the new one only: the older ones were past
    // retention, the dump kept on day 3 went once a day had passed.
    EXPECT_EQ(BackupFiles(), std::vector<std::string>{LastArchive});
    EXPECT_EQ(ReadZip((BackupDir() / LastArchive).string()).at(0).Content.size(), Dump);
  }
}

// A run killed while it writes the archive leaves its dump and its partial archive. The next good
// run removes both; until then a run meets the folder lock, which the killed process held, and
// touches nothing. Only the archives stay.
TEST_F(FullDisk, AKilledArchiveRunLeavesOnlyTheArchivesAfterTheNextGoodOne) {
  InstallStandIn();
  auto Engine = MakeEngine();
  ASSERT_TRUE(Engine->DoBackup("Manuel"));
  const std::string Earlier = "korveldb_2026-02-01_08-00.zip";

  SetStandIn("random-bytes", std::to_string(64 * 1024 * 1024));  // a few seconds to pack
  TChildProcess Child(
      {KORVEL_BACKUP_CHILD, (ExeDir() / "").string(), (FRoot / "child.log").string(), BackupDir().string()},
      (FRoot / "child.out").string());
  const auto PartBegun = [this] {
    for (const auto& Name : BackupFiles()) {
      std::error_code Ec;
      if (BackupFileKind(Name, "korveldb") == TBackupFileKind::bkArchivePart &&
          fs::file_size(BackupDir() / Name, Ec) > 0)
        return true;
    }
    return false;
  };
  for (int I = 0; I < 6000 && !PartBegun(); ++I) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(PartBegun()) << ReadFile(FRoot / "child.log");

  // While the other process runs, even files a day old are not this run's to remove.
  FClock->Set(TSystemClock().Now() + std::chrono::days(2));
  ClearLog();
  EXPECT_FALSE(Engine->DoBackup("Manuel"));
  EXPECT_TRUE(Contains(LogMessages(), "[ERR] Bu klasörde başka bir yedekleme sürüyor: " + BackupDir().string()));
  ASSERT_EQ(::kill(Child.Pid(), SIGKILL), 0);
  ASSERT_TRUE(Child.Wait(10s).has_value());

  std::vector<TBackupFileKind> Left;
  for (const auto& Name : BackupFiles()) Left.push_back(BackupFileKind(Name, "korveldb"));
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<TBackupFileKind>{TBackupFileKind::bkArchive, TBackupFileKind::bkDump,
                                                TBackupFileKind::bkArchivePart}))
      << ::testing::PrintToString(BackupFiles());

  fs::remove(ToolDir() / "random-bytes");
  FClock->Set(MakeDateTime(2026, 2, 1, 9, 0, 0));
  ASSERT_TRUE(Engine->DoBackup("Manuel")) << ReadFile(LogPath());
  EXPECT_EQ(BackupFiles(), (std::vector<std::string>{Earlier, "korveldb_2026-02-01_09-00.zip"}));
}

}  // namespace
}  // namespace korvel::test
