#include "platform/file_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Rights bits of APath.
mode_t ModeOf(const std::string& APath) {
  struct stat Info {};
  EXPECT_EQ(::stat(APath.c_str(), &Info), 0) << APath;
  return Info.st_mode & 07777;
}

// True when a TFileLock on APath opens and locks in a child process that runs as user AUid.
bool LocksAs(uid_t AUid, const std::string& APath) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    bool Locked = false;
    if (::setgid(AUid) == 0 && ::setuid(AUid) == 0) {
      try {
        TFileLock Lock(APath);
        Locked = Lock.TryLock();
      } catch (...) {
      }
    }
    ::_exit(Locked ? 0 : 1);
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

TEST(FileLock, OneHolderAtATimeAndReadableByEveryUser) {
  test::TTempDir Dir;
  const std::string Path = Dir.Path() + ".lock";
  const mode_t OldMask = ::umask(0077);  // the service's
  {
    TFileLock First(Path);
    ASSERT_TRUE(First.TryLock());
    EXPECT_EQ(ModeOf(Path), 0644u);
    TFileLock Second(Path);
    EXPECT_FALSE(Second.TryLock());
  }
  ::umask(OldMask);
  TFileLock Again(Path);
  EXPECT_TRUE(Again.TryLock());
}

// The panel and the service may run as different users: neither needs write access to the lock
// file the other made.
TEST(FileLock, ALockFileWithoutWriteAccessServesToo) {
  test::TTempDir Dir;
  const std::string Path = Dir.Path() + ".lock";
  { TFileLock Maker(Path); }
  if (::geteuid() != 0) {
    fs::permissions(Path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TFileLock Lock(Path);
    EXPECT_TRUE(Lock.TryLock());
    return;
  }
  // As root: another user locks the file root made, in a folder that user cannot write to.
  fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  constexpr uid_t KNobody = 65534;
  EXPECT_TRUE(LocksAs(KNobody, Path));
}

}  // namespace
}  // namespace korvel
