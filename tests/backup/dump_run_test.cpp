// Finding the dump tool, how it is started, and how each of its failures is reported.

#include "backup_fixture.h"

#include "backup/dump_option_file.h"

#include <chrono>
#include <functional>
#include <sstream>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Unlike BackupRun it installs no tool in SetUp, so each test places exactly the files its search
// or run needs.
class DumpRun : public TBackupFixture {};

TEST_F(DumpRun, FindsTheFirstCandidateOnceAndWritesPlainLogLines) {
  struct TCase {
    std::string Name;
    std::vector<std::string> Installed;  // below the executable's folder
    std::string Expected;                // the path found; empty: none
    // When true, the engine gets an empty candidate list instead of coming from MakeEngine.
    bool NoCandidates = false;
  };
  const TCase Cases[] = {
      {"beside the executable wins", {"mysqldump", "mariadb/bin/mariadb-dump"}, "mariadb/bin/mariadb-dump"},
      {"later local candidate", {"mysql/bin/mysqldump", "mysqldump"}, "mysql/bin/mysqldump"},
      {"system tool", {}, "/usr/bin/mariadb-dump"},
      {"nothing anywhere", {}, "", true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Removing the folder drops the previous case's files; otherwise an earlier case's tool could
    // be found first.
    fs::remove_all(ExeDir());
    ClearLog();
    for (const std::string& Relative : Case.Installed) WriteFile(ExeDir() / Relative, "#!/bin/sh\n");
    // Relative expectations are resolved under ExeDir; empty and absolute ones stay as written, so
    // "mysql/bin/mysqldump" becomes ExeDir()/"mysql/bin/mysqldump".
    const std::string Expected =
        Case.Expected.empty() || Case.Expected[0] == '/' ? Case.Expected : (ExeDir() / Case.Expected).string();

    // This engine skips the Configure and SetSettings that MakeEngine applies, so they are done
    // below before it runs.
    auto Engine = Case.NoCandidates ? std::make_unique<TBackupEngine>(std::vector<std::string>{}, LogPath().string())
                                    : MakeEngine();
    EXPECT_EQ(Engine->MySQLDumpPath(), Expected);
    const std::string Found = Expected.empty() ? "[WRN] mysqldump bulunamadı! Yedekleme çalışmayacak."
                                               : "[INF] mysqldump bulundu: " + Expected;
    // The log folder is created on demand; lines are "time | message" with CR LF, no byte-order mark.
    EXPECT_EQ(RawLogLines(), std::vector<std::string>{"2026-02-01 08:00:00 | " + Found});

    if (Case.NoCandidates) {
      Engine->Configure("127.0.0.1", 3307, "korvel", "", "korveldb");
      Engine->SetSettings(Settings());
      const std::vector<std::string> Failed = {"[INF] Yedekleme başlıyor... (Manuel)", "[ERR] mysqldump bulunamadı!",
                                               "[ERR] Yedekleme başarısız!"};
      // Each of two runs, with the log cleared before it, logs only these three lines, so a
      // repeated backup adds no second search warning.
      for (int Run = 0; Run < 2; ++Run) {
        ClearLog();
        EXPECT_FALSE(Engine->DoBackup("Manuel"));
        EXPECT_EQ(LogMessages(), Failed);
      }
      EXPECT_TRUE(BackupFiles().empty());
    }
  }
}

// A tool that others than administrators could have put in its place is never run: it is skipped
// with a line saying why, and the search goes on to the next candidate.
TEST_F(DumpRun, AToolInAPlaceOthersCanChangeIsSkippedWithTheReason) {
  // Two candidates exist: Check rejects the first, so the search must go on to the second.
  WriteFile(ExeDir() / "mariadb/bin/mysqldump", "#!/bin/sh\n");
  WriteFile(ExeDir() / "mysqldump", "#!/bin/sh\n");
  const std::string Planted = (ExeDir() / "mariadb/bin/mysqldump").string();
  std::vector<std::string> Asked;
  // Records every path it is asked about; returning a reason rejects the path, while nullopt
  // accepts it as AnyPlace does.
  const auto Check = [&](const std::string& APath) -> std::optional<std::string> {
    Asked.push_back(APath);
    if (APath == Planted) return "C:\\xampp: sahibi S-1-5-21-1-2-3-1001";
    return std::nullopt;
  };
  const auto Engine = MakeEngine(TBackupEngine::KDefaultDumpTimeLimitMs, Check);
  const std::string Next = (ExeDir() / "mysqldump").string();
  EXPECT_EQ(Engine->MySQLDumpPath(), Next);
  EXPECT_EQ(Asked, (std::vector<std::string>{Planted, Next}));  // only candidates that exist
  // The reason Check returned follows the rejected path in parentheses, verbatim.
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "[WRN] mysqldump atlandı, yalnız yöneticilerin değiştirebildiği bir yerde değil: " +
                                   Planted + " (C:\\xampp: sahibi S-1-5-21-1-2-3-1001)",
                               "[INF] mysqldump bulundu: " + Next}));
}

TEST_F(DumpRun, PasswordTravelsOnlyInAPrivateOptionFile) {
  InstallStandIn();
  const std::string SqlFile = (BackupDir() / "korveldb_2026-02-01_08-00.sql").string();
  // The second password mixes a quote, spaces, dollar signs, a hash and a backslash, so any
  // quoting error shows up in the comparison with DumpOptionFileText.
  for (const std::string& Password : {std::string(), std::string("S3cr\"et pa$$ #1\\x")}) {
    SCOPED_TRACE("password '" + Password + "'");
    auto Engine = MakeEngine();
    Engine->Configure("127.0.0.1", 3307, "korvel", Password, "korveldb");
    ASSERT_TRUE(Engine->DoBackup("Manuel"));

    // The stand-in runs under /bin/sh: its command line is the shell, the script, then our arguments.
    std::vector<std::string> Args;
    std::istringstream Lines(StandInRecord("cmdline.txt"));
    for (std::string Line; std::getline(Lines, Line);) Args.push_back(Line);
    ASSERT_GE(Args.size(), 2u);
    Args.erase(Args.begin(), Args.begin() + 2);
    std::vector<std::string> Expected = {
        "--host=127.0.0.1",    "--port=3307", "--user=korvel", "--single-transaction", "--quick",
        "--lock-tables=false", "--",          "korveldb"};
    if (!Password.empty()) {
      const std::string OptionPath = StandInRecord("option-file-path.txt");
      // Each record ends with a newline; dropping it gives the option file's path, so
      // "/tmp/k.cnf\n" becomes "/tmp/k.cnf", and that option comes first on the command line.
      Expected.insert(Expected.begin(), "--defaults-extra-file=" + OptionPath.substr(0, OptionPath.size() - 1));
      EXPECT_EQ(StandInRecord("option-file-mode.txt"), "600\n");
      EXPECT_EQ(StandInRecord("option-file.txt"), DumpOptionFileText(Password));
      // The option file exists only while the tool runs; it is gone once the backup returns.
      EXPECT_FALSE(fs::exists(OptionPath.substr(0, OptionPath.size() - 1))) << "option file left behind";
      // The password must appear in neither the tool's command line, its environment, nor the
      // backup log.
      for (const char* Record : {"cmdline.txt", "environ.txt"})
        EXPECT_EQ(StandInRecord(Record).find(Password), std::string::npos) << Record;
      EXPECT_EQ(ReadFile(LogPath()).find(Password), std::string::npos);
    } else {
      // With an empty password the record stays empty, since no option file is passed.
      EXPECT_EQ(StandInRecord("option-file.txt"), "");
    }
    EXPECT_EQ(Args, Expected);
    // The tool opens no path for the dump: its standard output is the owner-only file the engine made.
    EXPECT_EQ(StandInRecord("stdout-path.txt"), SqlFile + "\n");
    // The tool's standard output was an owner-only regular file that was still empty when the tool
    // started.
    EXPECT_EQ(StandInRecord("stdout-kind.txt"), "600 regular empty file\n");
    const auto Messages = LogMessages();
    EXPECT_TRUE(Contains(Messages, "[DBG] mysqldump: " + (ToolDir() / "mysqldump").string()));
    EXPECT_TRUE(Contains(Messages, "[DBG] Hedef: " + SqlFile));
    EXPECT_TRUE(Contains(Messages, "[DBG] DB: 127.0.0.1:3307/korveldb"));
  }
}

// Every case has a 300 ms dump limit and must fail within 10 seconds, so the case that sleeps 30
// seconds can pass only if the limit ends it.
TEST_F(DumpRun, EachToolFailureIsLoggedAndLeavesNoArchive) {
  const std::string SqlName = "korveldb_2026-02-01_08-00.sql";
  const std::string SqlFile = (BackupDir() / SqlName).string();
  struct TCase {
    std::string Name;
    std::function<void()> Arrange;
    std::vector<std::string> Expected;  // log lines after the three debug lines
    std::vector<std::string> FilesLeft;
  };
  const TCase Cases[] = {
      {"non-zero exit with the tool's own error text",
       [&] { SetStandIn("exit-code", "2"); },
       {"[ERR] mysqldump hata kodu: 2", "[ERR] standin: refused to dump", "[ERR] standin: second line"},
       {}},
      {"a dump that breaks off half-way: its partial file is removed",
       [&] { SetStandIn("fail-after-write", "3"); },
       {"[ERR] mysqldump hata kodu: 3", "[ERR] standin: Got errno 28 on write"},
       {}},
      {"exit 0 without a result file",
       [&] { SetStandIn("no-result", ""); },
       {"[ERR] mysqldump çalıştı ama dosya oluşmadı: " + SqlFile},
       {}},
      {"still running at the limit: ended, partial dump removed",
       [&] { SetStandIn("sleep", "30"); },
       {"[ERR] mysqldump hata kodu: 259"},
       {}},
      {"tool cannot be started",
       [&] { fs::permissions(ToolDir() / "mysqldump", fs::perms::owner_read | fs::perms::owner_write); },
       {"[ERR] mysqldump çalıştırılamadı! Hata: Permission denied"},
       {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case's FilesLeft is empty: no dump and no archive may remain after any of these
    // failures.
    ExpectDumpFailure(Case.Arrange, Case.Expected, Case.FilesLeft, 300, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace korvel::test
