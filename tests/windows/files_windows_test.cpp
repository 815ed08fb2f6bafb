// The Windows file backend in a folder with blanks and Turkish letters: atomic replace, owner-only
// files, the private temporary file, shared appends, the file lock between two processes, and the
// files' identities and times.

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_times.h"
#include "platform/private_file.h"
#include "platform/private_temp_file.h"
#include "platform/read_only_file.h"
#include "platform/shared_files.h"
#include "platform/utf8_path.h"
#include "platform/windows/win32.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "windows/private_access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder like "C:\Program Files\Korvel Şube" inside a test folder of its own.
struct TTurkishFolder {
  test::TTempDir Root{"korvel-files-"};
  std::string Path = Root.Path() + "Program Files\\Korvel Şube\\";
  TTurkishFolder() { EXPECT_TRUE(CreateSharedFolders(Path)); }
};

TEST(WindowsFiles, AtomicReplaceWorksInATurkishFolderAndKeepsTheOldAccess) {
  TTurkishFolder Folder;
  const std::string Settings = Folder.Path + "sync-config.json";
  WriteFileAtomically(Settings, "{\"ilk\": \"şube\"}", 0600);
  EXPECT_EQ(ReadWholeFile(Settings), "{\"ilk\": \"şube\"}");
  test::ExpectPrivate(Settings);

  WriteFileAtomically(Settings, "{\"ikinci\": 2}", 0644);  // an existing file keeps its access
  EXPECT_EQ(ReadWholeFile(Settings), "{\"ikinci\": 2}");
  test::ExpectPrivate(Settings);

  // A new file that others may read takes the folder's access list, and keeps it when replaced.
  const std::string State = Folder.Path + "sync-state.json";
  WriteFileAtomically(State, "{}", 0644);
  EXPECT_TRUE(test::LetsEverybodyRead(State));
  WriteFileAtomically(State, "{\"lastSyncTime\": \"\"}", 0600);
  EXPECT_TRUE(test::LetsEverybodyRead(State));

  // Nothing of the temporary files stays behind.
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(PathFromUtf8(Folder.Path)))
    Names.push_back(Utf8FromPath(Entry.path().filename()));
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"sync-config.json", "sync-state.json"}));
  EXPECT_THROW(ReadWholeFile(Folder.Path + "yok.json"), std::system_error);
}

TEST(WindowsFiles, PrivateTempFileIsOwnerOnlyAndGoesAway) {
  std::string Path;
  {
    TPrivateTempFile File("korvel-dump-", "[client]\npassword=\"ş\\\"x\"\n");
    Path = File.Path();
    EXPECT_EQ(ReadWholeFile(Path), "[client]\npassword=\"ş\\\"x\"\n");
    test::ExpectPrivate(Path);
    EXPECT_NE(Utf8FromPath(PathFromUtf8(Path).filename()).rfind("korvel-dump-", 0), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(PathFromUtf8(Path)));
}

// A dump file in a shared backup folder: made new and private whatever stood at its name (a file
// that others could read is replaced, not written through), read and written through its handle,
// and its name can go while it is open. A folder at the name is refused.
TEST(WindowsFiles, PrivateFileReplacesTheNameAndIsPrivate) {
  TTurkishFolder Folder;
  const std::string Name = Folder.Path + "korveldb_2026-02-01_08-00.sql";
  WriteFileAtomically(Name, "eski", 0644);
  ASSERT_TRUE(test::LetsEverybodyRead(Name));
  {
    TPrivateFile File = TPrivateFile::ReplacingName(Name);
    test::ExpectPrivate(Name);
    File.WriteAt(0, "şube dökümü", std::strlen("şube dökümü"));
    EXPECT_EQ(File.Size(), std::strlen("şube dökümü"));
    char Back[64] = {};
    EXPECT_EQ(File.ReadAt(0, Back, sizeof Back), std::strlen("şube dökümü"));
    EXPECT_EQ(std::string(Back), "şube dökümü");
    File.Close();
  }
  EXPECT_EQ(ReadWholeFile(Name), "şube dökümü");

  TPrivateFile Open = TPrivateFile::ReplacingName(Name);
  EXPECT_TRUE(fs::remove(PathFromUtf8(Name)));

  const TPrivateFile Unique = TPrivateFile::WithUniqueName(Folder.Path + "korveldb.zip.");
  EXPECT_EQ(Unique.Path().rfind(Folder.Path + "korveldb.zip.", 0), 0u);
  test::ExpectPrivate(Unique.Path());

  fs::create_directory(PathFromUtf8(Folder.Path + "klasor"));
  EXPECT_THROW(TPrivateFile::ReplacingName(Folder.Path + "klasor"), std::system_error);
}

// A settings file that others could read becomes private with its next save.
TEST(WindowsFiles, PrivateAtomicWriteTakesAwayEarlierAccess) {
  TTurkishFolder Folder;
  const std::string Settings = Folder.Path + "sync-config.json";
  WriteFileAtomically(Settings, "{}", 0644);
  ASSERT_TRUE(test::LetsEverybodyRead(Settings));
  WritePrivateFileAtomically(Settings, "{\"sifre\": \"ş\"}");
  EXPECT_EQ(ReadWholeFile(Settings), "{\"sifre\": \"ş\"}");
  test::ExpectPrivate(Settings);
}

TEST(WindowsFiles, SharedAppendsFromTwoWritersKeepEveryLine) {
  TTurkishFolder Folder;
  const std::string Log = Folder.Path + "logs\\yedekleme.log";
  ASSERT_TRUE(CreateSharedFolders(Folder.Path + "logs"));
  {
    const TFileHandle First = OpenSharedFileForAppend(Log);
    const TFileHandle Second = OpenSharedFileForAppend(Log);
    ASSERT_TRUE(First && Second);
    std::fputs("bir\r\n", First.get());
    std::fflush(First.get());
    std::fputs("iki\r\n", Second.get());
    std::fflush(Second.get());
    std::fputs("üç\r\n", First.get());
  }
  EXPECT_EQ(ReadWholeFile(Log), "bir\r\niki\r\nüç\r\n");

  const TReadOnlyFile Reader(Log);
  EXPECT_EQ(Reader.Size(), 16u);
  char Buffer[16] = {};
  EXPECT_EQ(Reader.ReadAt(5, Buffer, 9), 9u);
  EXPECT_EQ(std::string(Buffer, 9), "iki\r\nüç");
  EXPECT_EQ(Reader.ReadAt(14, Buffer, sizeof Buffer), 2u);  // fewer at the end
  EXPECT_EQ(TReadOnlyFile(Log).Identity(), Reader.Identity());
  EXPECT_THROW(TReadOnlyFile(Folder.Path + "logs"), std::system_error);
}

TEST(WindowsFiles, CreationTimeIsLocalTime) {
  TTurkishFolder Folder;
  const std::string File = Folder.Path + "korveldb_2026-02-01_08-00.zip";
  const TDateTime Before = TSystemClock().Now() - 2s;
  WriteFileAtomically(File, "zip", 0644);
  const TDateTime Created = FileCreationTime(File);
  EXPECT_GE(Created, Before);
  EXPECT_LE(Created, TSystemClock().Now() + 2s);
}

// Every path reaches Win32 in the form that takes any length: full, with backslashes, prefixed.
TEST(WindowsFiles, PathsReachWin32InTheirLongForm) {
  wchar_t Current[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, Current);
  const std::wstring Here = Current;
  const std::wstring HereLong = L"\\\\?\\" + Here + (Here.back() == L'\\' ? L"" : L"\\");
  const std::pair<std::string, std::wstring> Cases[] = {
      {"C:\\Korvel Şube/yedek\\..\\logs\\sync.log", L"\\\\?\\C:\\Korvel Şube\\logs\\sync.log"},
      {"\\\\sunucu\\paylaşım\\yedek", L"\\\\?\\UNC\\sunucu\\paylaşım\\yedek"},
      {"\\\\?\\C:\\already\\long", L"\\\\?\\C:\\already\\long"},
      {"\\\\.\\pipe\\korvel", L"\\\\.\\pipe\\korvel"},
      {"yerel.txt", HereLong + L"yerel.txt"},
  };
  for (const auto& [Given, Expected] : Cases) EXPECT_EQ(win32::LongPath(Given), Expected) << Given;

  // A file more than 260 characters deep is written, read and locked like any other.
  TTurkishFolder Folder;
  std::string Deep = Folder.Path;
  while (Deep.size() < 300) Deep += "klasör uzun adlı\\";
  std::filesystem::create_directories(PathFromUtf8(Deep));
  const std::string File = Deep + "sync-state.json";
  WriteFileAtomically(File, "{}", 0600);
  EXPECT_EQ(ReadWholeFile(File), "{}");
  EXPECT_TRUE(TFileLock(Deep + ".lock").TryLock());
}

// The lock holds between processes: a second process cannot take it while the first holds it,
// and takes it once the first has let go (here: has ended).
TEST(WindowsFiles, FileLockHoldsBetweenTwoProcesses) {
  TTurkishFolder Folder;
  const std::string LockPath = Folder.Path + ".korvel-yedekleme.lock";
  const auto Child = [&](const std::string& AHold) {
    test::TTempDir Out("korvel-lockout-");
    test::TChildProcess Process({KORVEL_TEST_CHILD, "lock", LockPath, AHold}, Out.Path() + "out.txt");
    return Process.Wait(60s).value_or(-1) == 0 ? ReadWholeFile(Out.Path() + "out.txt") : std::string("?");
  };
  {
    TFileLock Held(LockPath);
    ASSERT_TRUE(Held.TryLock());
    EXPECT_TRUE(Held.TryLock());  // again, by its holder
    EXPECT_EQ(Child("0"), "busy\n");
    TFileLock Other(LockPath);  // a second opening in this process is another holder
    EXPECT_FALSE(Other.TryLock());
  }
  EXPECT_EQ(Child("0"), "locked\n");

  // Held by a running child: refused here until the child has ended.
  test::TTempDir Out("korvel-lockout-");
  test::TChildProcess Holder({KORVEL_TEST_CHILD, "lock", LockPath, "3000"}, Out.Path() + "out.txt");
  const auto Deadline = std::chrono::steady_clock::now() + 30s;
  while (ReadWholeFile(Out.Path() + "out.txt").empty() && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(ReadWholeFile(Out.Path() + "out.txt"), "locked\n");
  EXPECT_FALSE(TFileLock(LockPath).TryLock());
  ASSERT_EQ(Holder.Wait(30s), std::optional<int>(0));
  EXPECT_TRUE(TFileLock(LockPath).TryLock());
}

}  // namespace
}  // namespace korvel
