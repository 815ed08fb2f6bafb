// The dump run on Windows, through the Windows stand-in dump tool: where the tool is found, the
// argument vector it receives after quoting, the hidden window, the private option file, the time
// limit, its exit code and error text, and the archive, in folders with blanks and Turkish letters.

#include "backup/backup_fixture.h"
#include "backup/dump_option_file.h"
#include "platform/access_list.h"
#include "platform/tool_place.h"
#include "platform/utf8_path.h"
#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <functional>
#include <sstream>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

class WindowsDumpRun : public TBackupFixture {
 protected:
  // A backup folder whose path has blanks and Turkish letters.
  fs::path TurkishBackupDir() const { return FRoot / PathFromUtf8("Yedek Şube ğüı"); }
};

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> Result;
  std::istringstream In(AText);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

TEST_F(WindowsDumpRun, FindsTheFirstWindowsCandidate) {
  struct TCase {
    std::string Name;
    std::vector<std::string> Installed;  // below the executable's folder, or full paths
    std::string Expected;                // below the executable's folder, or a full path
  };
  // A location of the install list, made inside wine's drive C: for the test.
  const std::string Xampp = "C:\\xampp\\mysql\\bin\\mysqldump.exe";
  const TCase Cases[] = {
      {"beside the executable wins",
       {"mysqldump.exe", "mariadb\\bin\\mariadb-dump.exe"},
       "mariadb\\bin\\mariadb-dump.exe"},
      {"later local candidate", {"mysql\\bin\\mysqldump.exe", "mysqldump.exe"}, "mysql\\bin\\mysqldump.exe"},
      {"an install location", {Xampp}, Xampp},
      {"nothing anywhere", {}, ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(ExeDir());
    ClearLog();
    std::vector<fs::path> Made;
    for (const std::string& File : Case.Installed) {
      Made.push_back(File.find(':') != std::string::npos ? PathFromUtf8(File) : ExeDir() / PathFromUtf8(File));
      WriteFile(Made.back(), "MZ");
    }
    const std::string Expected = Case.Expected.empty() || Case.Expected.find(':') != std::string::npos
                                     ? Case.Expected
                                     : Utf8FromPath(ExeDir() / PathFromUtf8(Case.Expected));
    auto Engine = MakeEngine();
    EXPECT_EQ(Engine->MySQLDumpPath(), Expected);
    EXPECT_EQ(LogMessages(),
              std::vector<std::string>{Expected.empty() ? "[WRN] mysqldump bulunamadı! Yedekleme çalışmayacak."
                                                        : "[INF] mysqldump bulundu: " + Expected});
    for (const fs::path& File : Made) fs::remove(File);
  }
  fs::remove_all("C:\\xampp");
}

// The tool gets each argument exactly, in a hidden window without a console; the password only in
// an option file of its user's own, gone after the run.
// Gives APath the access list ASddl (wine keeps it as the file's rights, so "Everyone may write"
// stays true of it).
void SetAccessList(const fs::path& APath, const std::wstring& ASddl) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  ASSERT_TRUE(
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(ASddl.c_str(), SDDL_REVISION_1, &Descriptor, nullptr));
  PACL List = nullptr;
  BOOL Present = FALSE, Defaulted = FALSE;
  ::GetSecurityDescriptorDacl(Descriptor, &Present, &List, &Defaulted);
  std::wstring Path = APath.wstring();
  EXPECT_EQ(
      ::SetNamedSecurityInfoW(Path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, List, nullptr),
      DWORD(ERROR_SUCCESS));
  ::LocalFree(Descriptor);
}

// The real check of the tool's place: a tool beside the executable in a folder everyone may
// change is skipped with a line saying why, and the next candidate, in a folder only its own
// account may change, is run.
TEST_F(WindowsDumpRun, AToolInAFolderEveryoneMayChangeIsSkipped) {
  fs::remove_all(ExeDir());
  const fs::path Planted = ExeDir() / "mariadb" / "bin" / "mysqldump.exe";
  const fs::path Next = ExeDir() / "mysql" / "bin" / "mysqldump.exe";
  WriteFile(Planted, "MZ");
  WriteFile(Next, "MZ");
  const std::wstring User = win32::CurrentUserSid();
  SetAccessList(Planted.parent_path(), L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + User + L")(A;OICI;FA;;;WD)");
  SetAccessList(Next.parent_path(), L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + User + L")(A;OICI;0x1200a9;;;WD)");
  ClearLog();
  auto Engine = MakeEngine(TBackupEngine::KDefaultDumpTimeLimitMs, ToolPlaceProblem);
  EXPECT_EQ(Engine->MySQLDumpPath(), Utf8FromPath(Next));
  const std::vector<std::string> Messages = LogMessages();
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0].rfind("[WRN] mysqldump atlandı, yalnız yöneticilerin değiştirebildiği bir yerde değil: " +
                                  Utf8FromPath(Planted) + " (",
                              0),
            0u)
      << Messages[0];
  EXPECT_NE(Messages[0].find("S-1-1-0 değiştirebilir)"), std::string::npos) << Messages[0];
  EXPECT_EQ(Messages[1], "[INF] mysqldump bulundu: " + Utf8FromPath(Next));
}

// Another account that holds a file at the lock's old name in the backup folder stops nothing: the
// lock lies beside the log, where only the program's accounts can create files, and lets only
// them in.
TEST_F(WindowsDumpRun, AFileHeldInTheBackupFolderDoesNotStopTheBackup) {
  InstallStandIn();
  fs::create_directories(BackupDir());
  const win32::TUniqueHandle Held(::CreateFileW((BackupDir() / ".korvel-yedekleme.lock").wstring().c_str(),
                                                GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
  ASSERT_TRUE(Held.Valid());
  OVERLAPPED Whole{};
  ASSERT_TRUE(
      ::LockFileEx(Held.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &Whole));
  auto Engine = MakeEngine();
  EXPECT_TRUE(Engine->DoBackup("Manuel")) << ::testing::PrintToString(LogMessages());

  std::vector<fs::path> Locks;
  for (const auto& Entry : fs::directory_iterator(fs::path(LogPath()).parent_path()))
    if (Entry.path().extension() == ".lock") Locks.push_back(Entry.path());
  ASSERT_EQ(Locks.size(), 1u);
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(Locks[0].wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr, &Descriptor),
            DWORD(ERROR_SUCCESS));
  wchar_t* Text = nullptr;
  ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &Text, nullptr));
  const std::string Sddl = win32::Utf8(Text);
  ::LocalFree(Text);
  ::LocalFree(Descriptor);
  const std::string User = win32::Utf8(win32::CurrentUserSid());
  for (const TAccessEntry& Entry : ParseSddl(Sddl).Entries)
    EXPECT_TRUE(Entry.Sid == User || IsAdministrativeSid(Entry.Sid)) << Sddl;
}

TEST_F(WindowsDumpRun, ArgumentsArriveQuotedAndThePasswordOnlyInAPrivateOptionFile) {
  InstallStandIn();
  auto Settings = this->Settings();
  Settings.Klasor = Utf8FromPath(TurkishBackupDir());
  const std::string SqlFile = Utf8FromPath(TurkishBackupDir() / "korveldb_2026-02-01_08-00.sql");
  for (const std::string& Password : {std::string(), std::string("S3cr\"et pa$$ #1\\x Ş")}) {
    SCOPED_TRACE("password '" + Password + "'");
    auto Engine = MakeEngine();
    Engine->SetSettings(Settings);
    Engine->Configure("127.0.0.1", 3307, "korvel kullanıcı", Password, "korveldb");
    ASSERT_TRUE(Engine->DoBackup("Manuel"));

    std::vector<std::string> Args = Lines(StandInRecord("cmdline.txt"));
    ASSERT_FALSE(Args.empty());
    EXPECT_EQ(PathFromUtf8(Args.front()), StandInPath());
    Args.erase(Args.begin());
    std::vector<std::string> Expected = {"--host=127.0.0.1",
                                         "--port=3307",
                                         "--user=korvel kullanıcı",
                                         "--single-transaction",
                                         "--quick",
                                         "--lock-tables=false",
                                         "--",
                                         "korveldb"};
    if (!Password.empty()) {
      const std::string OptionPath = Lines(StandInRecord("option-file-path.txt")).at(0);
      Expected.insert(Expected.begin(), "--defaults-extra-file=" + OptionPath);
      EXPECT_EQ(StandInRecord("option-file.txt"), DumpOptionFileText(Password));
      // Only the user, the system account and the administrators are let in.
      const std::string Access = StandInRecord("option-file-access.txt");
      EXPECT_NE(Access.find(";;;" + win32::Utf8(win32::CurrentUserSid()) + ")"), std::string::npos) << Access;
      for (const char* Everybody : {";WD)", ";BU)", ";AU)"})
        EXPECT_EQ(Access.find(Everybody), std::string::npos) << Access;
      EXPECT_FALSE(fs::exists(PathFromUtf8(OptionPath))) << "option file left behind";
      for (const char* Record : {"cmdline.txt", "environ.txt"})
        EXPECT_EQ(StandInRecord(Record).find(Password), std::string::npos) << Record;
      EXPECT_EQ(ReadFile(LogPath()).find(Password), std::string::npos);
    } else {
      EXPECT_EQ(StandInRecord("option-file.txt"), "");
    }
    EXPECT_EQ(Args, Expected);
    EXPECT_EQ(StandInRecord("window.txt"), "hidden\nno console\n");

    // The archive: one entry, the dump, named as the dump was.
    const auto Entries = ReadZip(Utf8FromPath(TurkishBackupDir() / "korveldb_2026-02-01_08-00.zip"));
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Name, "korveldb_2026-02-01_08-00.sql");
    EXPECT_EQ(Entries[0].Content, "-- stand-in dump of korveldb\n");
    EXPECT_FALSE(fs::exists(PathFromUtf8(SqlFile)));
  }
}

TEST_F(WindowsDumpRun, EachToolFailureIsLoggedAndLeavesNoArchive) {
  const std::string SqlFile = (BackupDir() / "korveldb_2026-02-01_08-00.sql").string();
  struct TCase {
    std::string Name;
    std::function<void()> Arrange;
    std::vector<std::string> Expected;  // log lines after the three debug lines
  };
  const TCase Cases[] = {
      {"non-zero exit with the tool's own error text",
       [&] { SetStandIn("exit-code", "2"); },
       {"[ERR] mysqldump hata kodu: 2", "[ERR] standin: refused to dump", "[ERR] standin: second line"}},
      {"a dump that breaks off half-way: its partial file is removed",
       [&] { SetStandIn("fail-after-write", "3"); },
       {"[ERR] mysqldump hata kodu: 3", "[ERR] standin: Got errno 28 on write"}},
      {"exit 0 without a result file",
       [&] { SetStandIn("no-result", ""); },
       {"[ERR] mysqldump çalıştı ama dosya oluşmadı: " + SqlFile}},
      {"still running at the limit: ended, partial dump removed",
       [&] { SetStandIn("sleep", "30"); },
       {"[ERR] mysqldump hata kodu: 259"}},
      {"not a program",
       [&] { WriteFile(StandInPath(), "bu bir program degil\n"); },
       {"[ERR] mysqldump çalıştırılamadı! Hata: " + win32::ErrorMessage(ERROR_BAD_EXE_FORMAT)}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ExpectDumpFailure(Case.Arrange, Case.Expected, {}, 1500, std::chrono::seconds(15));
  }
}

// On Windows a backslash, a drive or a stream colon would lead the files elsewhere too.
TEST_F(WindowsDumpRun, DatabaseNameCannotLeadOutOfTheFolder) {
  InstallStandIn();
  for (const std::string Name : {"..\\dışarı", "C:disari", "korveldb:akis", "a/b"}) {
    SCOPED_TRACE(Name);
    auto Engine = MakeEngine();
    Engine->Configure("127.0.0.1", 3307, "korvel", "", Name);
    ClearLog();
    EXPECT_FALSE(Engine->DoBackup("Manuel"));
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{"[INF] Yedekleme başlıyor... (Manuel)",
                                        "[ERR] Geçersiz veritabanı adı: " + Name, "[ERR] Yedekleme başarısız!"}));
    EXPECT_FALSE(fs::exists(ToolDir() / "cmdline.txt")) << "the tool was started";
  }
}

}  // namespace
}  // namespace korvel::test
