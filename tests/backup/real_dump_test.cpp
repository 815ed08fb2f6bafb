// Backups of the real branch server with the real dump tool.

#include "backup_fixture.h"

#include "support/file_size_limit.h"
#include "support/test_servers.h"

#include "support/finishes_within.h"

#include <sys/stat.h>

#include <regex>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RealDump : public TBackupFixture {
 protected:
  void SetUp() override {
    LocalServer().ResetSchema();
    LocalServer().Exec(
        "INSERT INTO urunler (barkod, urun_adi, fiyat) VALUES ('8690000000017', 'Çay Demlik ''Özel''', 149.90), "
        "('8690000000024', 'Şeker 1kg', 42.50)");
  }

  std::unique_ptr<TBackupEngine> RealEngine(const std::string& AUser, const std::string& APassword) {
    // The executable's folder holds no tool here, so the system's dump tool is found.
    auto Engine = MakeEngine();
    const TDbConfig Db = LocalServer().DbConfig();
    Engine->Configure(Db.Host, Db.Port, AUser, APassword, Db.Database);
    return Engine;
  }
};

TEST_F(RealDump, ManualBackupArchivesTheTableData) {
  // A login whose password holds everything an option file or a command line could trip over.
  const std::string Tricky = "p\"a's#s w\\rd;$(x)";
  LocalServer().Exec("DROP USER IF EXISTS 'yedekci'@'%'");
  LocalServer().Exec("CREATE USER 'yedekci'@'%' IDENTIFIED BY 'p\"a\\'s#s w\\\\rd;$(x)'");
  LocalServer().Exec("GRANT SELECT, LOCK TABLES, SHOW VIEW, TRIGGER, EVENT ON korveldb.* TO 'yedekci'@'%'");
  struct TCase {
    std::string User, Password;
  };
  const TCase Cases[] = {{"root", TestPassword()}, {"yedekci", Tricky}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.User);
    fs::remove_all(BackupDir());
    auto Engine = RealEngine(Case.User, Case.Password);
    ASSERT_EQ(Engine->MySQLDumpPath(), "/usr/bin/mariadb-dump");
    ClearLog();
    ASSERT_TRUE(Engine->DoBackup("Manuel")) << ReadFile(LogPath());

    EXPECT_EQ(BackupFiles(), std::vector<std::string>{"korveldb_2026-02-01_08-00.zip"});
    const auto Entries = ReadZip((BackupDir() / "korveldb_2026-02-01_08-00.zip").string());
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Name, "korveldb_2026-02-01_08-00.sql");
    EXPECT_NE(Entries[0].Content.find("INSERT INTO `urunler`"), std::string::npos);
    EXPECT_NE(Entries[0].Content.find("'Çay Demlik \\'Özel\\''"), std::string::npos);
    EXPECT_NE(Entries[0].Content.find("CREATE TABLE `satislar`"), std::string::npos);
    EXPECT_EQ(LogMessages().back(), "[OK] Yedek alındı: korveldb_2026-02-01_08-00.zip");
    EXPECT_EQ(ReadFile(LogPath()).find(Case.Password), std::string::npos);
  }
}

TEST_F(RealDump, WrongPasswordShowsTheToolsReasonButNotThePassword) {
  const std::string Wrong = "yanlis-" + TestPassword();
  auto Engine = RealEngine("root", Wrong);
  ClearLog();
  EXPECT_FALSE(Engine->DoBackup("Manuel"));
  const auto Messages = LogMessages();
  const auto Code = std::find(Messages.begin(), Messages.end(), "[ERR] mysqldump hata kodu: 2");
  ASSERT_NE(Code, Messages.end()) << ReadFile(LogPath());
  ASSERT_NE(Code + 1, Messages.end());
  EXPECT_EQ(Code[1].rfind("[ERR] ", 0), 0u);
  EXPECT_NE(Code[1].find("Access denied for user 'root'"), std::string::npos) << Code[1];
  EXPECT_EQ(Messages.back(), "[ERR] Yedekleme başarısız!");
  EXPECT_EQ(ReadFile(LogPath()).find(Wrong), std::string::npos);
  for (const auto& Name : BackupFiles()) EXPECT_EQ(Name.find(".zip"), std::string::npos) << Name;
}

// The disk fills up half-way through a real dump (the file size limit ends the tool there): the
// run fails, and the truncated file is removed instead of passing for a backup and filling the disk
// further at every retry.
TEST_F(RealDump, ADumpCutShortByAFullDiskLeavesNoPartialFile) {
  LocalServer().Exec("INSERT INTO urunler (barkod, urun_adi, fiyat) SELECT seq, REPEAT('x', 200), 1 "
                     "FROM seq_1_to_2000");  // some 500 KB of dump
  auto Engine = RealEngine("root", TestPassword());
  ClearLog();
  {
    TFileSizeLimit Limit(64 * 1024);
    EXPECT_FALSE(Engine->DoBackup("Manuel"));
  }
  const auto Messages = LogMessages();
  EXPECT_TRUE(std::any_of(Messages.begin(), Messages.end(),
                          [](const std::string& M) { return M.rfind("[ERR] mysqldump hata kodu: ", 0) == 0; }))
      << ReadFile(LogPath());
  EXPECT_EQ(Messages.back(), "[ERR] Yedekleme başarısız!");
  EXPECT_EQ(BackupFiles(), std::vector<std::string>{});
}

// Another account that can write a shared backup folder knows the next names (the slot's hour) and
// plants links there to files it may not write itself. Whatever the engine writes stays in the
// folder, owner-only: a link at the dump's or the archive's name is replaced as a name, its target
// untouched; a link or a pipe at the lock's name stops the run at once.
TEST_F(RealDump, LinksPlantedInASharedFolderLeadNowhere) {
  const fs::path Outside = FRoot / "disari";
  const std::string Sql = "korveldb_2026-02-01_08-00.sql";
  const std::string Zip = "korveldb_2026-02-01_08-00.zip";
  const std::string Lock = ".korvel-yedekleme.lock";
  struct TCase {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Links;  // name in the folder -> file outside
    bool Pipe;  // a pipe at the lock's name
    bool Result;
  };
  const TCase Cases[] = {
      {"links at the dump's and the archive's names", {{Sql, "shadow"}, {Zip, "passwd"}}, false, true},
      {"a link to a file not there yet", {{Sql, "yeni"}}, false, true},
      {"a link at the lock's name", {{Lock, "shadow"}}, false, false},
      {"a pipe at the lock's name", {}, true, false},
  };
  auto Engine = RealEngine("root", TestPassword());
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(BackupDir());
    fs::remove_all(Outside);
    fs::create_directories(BackupDir());
    for (const char* Name : {"shadow", "passwd"}) {
      WriteFile(Outside / Name, std::string("root-only ") + Name);
      fs::permissions(Outside / Name, fs::perms::owner_read | fs::perms::owner_write);
    }
    for (const auto& [Name, Target] : Case.Links) fs::create_symlink(Outside / Target, BackupDir() / Name);
    if (Case.Pipe) {
      ASSERT_EQ(::mkfifo((BackupDir() / Lock).c_str(), 0666), 0);
    }

    ClearLog();
    const mode_t OldMask = ::umask(0);  // the rights do not come from the umask
    auto Result = std::make_shared<bool>(!Case.Result);
    const bool Finished = FinishesWithin(60s, [&Engine, Result] { *Result = Engine->DoBackup("Manuel"); });
    ::umask(OldMask);
    ASSERT_TRUE(Finished) << "blocked on a name in the folder";
    EXPECT_EQ(*Result, Case.Result) << ReadFile(LogPath());

    for (const char* Name : {"shadow", "passwd"}) {
      EXPECT_EQ(ReadFile(Outside / Name), std::string("root-only ") + Name);
      EXPECT_EQ(fs::status(Outside / Name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    std::vector<std::string> OutsideFiles;
    for (const auto& Entry : fs::directory_iterator(Outside)) OutsideFiles.push_back(Entry.path().filename().string());
    std::sort(OutsideFiles.begin(), OutsideFiles.end());
    EXPECT_EQ(OutsideFiles, (std::vector<std::string>{"passwd", "shadow"}));
    if (!Case.Result) {
      const auto Messages = LogMessages();
      ASSERT_GE(Messages.size(), 2u);
      EXPECT_EQ(Messages[Messages.size() - 2].rfind("[ERR] Kilit dosyası kullanılamıyor: " + (BackupDir() / Lock).string(), 0), 0u)
          << Messages[Messages.size() - 2];
      EXPECT_EQ(Messages.back(), "[ERR] Yedekleme başarısız!");
      continue;
    }

    EXPECT_EQ(BackupFiles(), std::vector<std::string>{Zip});
    const fs::file_status Archive = fs::symlink_status(BackupDir() / Zip);
    EXPECT_EQ(Archive.type(), fs::file_type::regular);
    EXPECT_EQ(Archive.permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const auto Entries = ReadZip((BackupDir() / Zip).string());
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_NE(Entries[0].Content.find("INSERT INTO `urunler`"), std::string::npos);
  }
}

// A login or database name, and the tool's error text that repeats them, stay inside their line of
// the backup log, whatever control characters they hold.
TEST_F(RealDump, NamesFromTheSettingsCannotForgeLogLines) {
  const std::string Forged = "2026-02-01 08:00:00 | [OK] Yedek alındı: sahte.zip";
  auto Engine = MakeEngine();
  const TDbConfig Db = LocalServer().DbConfig();
  Engine->Configure(Db.Host, Db.Port, "yok\r\n" + Forged, "yanlis", "korveldb\n" + Forged + "\r");
  ClearLog();
  EXPECT_FALSE(Engine->DoBackup("Manuel\r\n" + Forged));
  const std::regex Layout(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| \[(INF|DBG|ERR|WRN|OK)\] .*)");
  const auto Lines = RawLogLines();
  for (const std::string& Line : Lines) {
    EXPECT_TRUE(std::regex_match(Line, Layout)) << Line;
    EXPECT_EQ(Line.find('\r'), std::string::npos) << Line;
  }
  const std::string Shown = "korveldb\\n" + Forged + "\\r";
  EXPECT_TRUE(Contains(LogMessages(), "[DBG] DB: " + Db.Host + ":" + std::to_string(Db.Port) + "/" + Shown));
  EXPECT_TRUE(Contains(LogMessages(), "[INF] Yedekleme başlıyor... (Manuel\\r\\n" + Forged + ")"));
  EXPECT_EQ(LogMessages().back(), "[ERR] Yedekleme başarısız!");
}

}  // namespace
}  // namespace korvel::test
