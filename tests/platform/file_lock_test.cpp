#include "platform/file_lock.h"
#include "support/finishes_within.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// In a folder other accounts may write to, the name may hold a planted link or a pipe: the lock
// refuses both at once, and neither the link's target nor anything else changes.
TEST(FileLock, ALinkOrAPipeAtTheNameIsRefusedWithoutWaiting) {
  test::TTempDir Dir, Elsewhere;
  const std::string Path = Dir.Path() + ".lock";
  const std::string Target = Elsewhere.Path() + "shadow";
  const std::string Missing = Elsewhere.Path() + "new";
  std::ofstream(Target) << "root:x\n";
  fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write);
  struct TCase {
    const char* Name;
    void (*Plant)(const std::string& APath, const std::string& ATarget, const std::string& AMissing);
  };
  const TCase Cases[] = {
      {"a link to a file", [](const std::string& P, const std::string& T, const std::string&) { fs::create_symlink(T, P); }},
      {"a link to nothing yet", [](const std::string& P, const std::string&, const std::string& M) { fs::create_symlink(M, P); }},
      {"a pipe", [](const std::string& P, const std::string&, const std::string&) { ASSERT_EQ(::mkfifo(P.c_str(), 0666), 0); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove(Path);
    Case.Plant(Path, Target, Missing);
    auto Refused = std::make_shared<bool>(false);
    EXPECT_TRUE(test::FinishesWithin(5s, [Path, Refused] {
      try {
        TFileLock Lock(Path);
      } catch (const std::system_error&) {
        *Refused = true;
      }
    }));
    EXPECT_TRUE(*Refused);
    std::stringstream Text;
    Text << std::ifstream(Target).rdbuf();
    EXPECT_EQ(Text.str(), "root:x\n");
    EXPECT_EQ(ModeOf(Target), 0600u);
    EXPECT_FALSE(fs::exists(Missing));
  }
}

}  // namespace
}  // namespace korvel
