#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvel {

namespace {

// Readable by all: the lock holds no data, and a panel and a service of different users must both
// be able to open it. The service's umask (0077) would take those bits away at creation.
constexpr mode_t KLockFileMode = 0644;

[[noreturn]] void ThrowErrno(const std::string& AWhat) {
  throw std::system_error(errno, std::system_category(), AWhat);
}

}  // namespace

TFileLock::TFileLock(const std::string& APath) {
  // Opened for reading only: flock needs no write access, so a lock file of another user serves too.
  // A link at the name is not followed (ELOOP); a pipe opens without waiting and is turned away.
  FHandle = ::open(APath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, KLockFileMode);
  if (FHandle < 0) ThrowErrno(APath);
  struct stat Info {};
  if (::fstat(int(FHandle), &Info) != 0) {
    const int Error = errno;
    ::close(int(FHandle));
    throw std::system_error(Error, std::system_category(), APath);
  }
  if (!S_ISREG(Info.st_mode)) {
    ::close(int(FHandle));
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), APath + " is not a regular file");
  }
  if (Info.st_uid == ::geteuid() && (Info.st_mode & 07777) != KLockFileMode)
    (void)::fchmod(int(FHandle), KLockFileMode);  // ours: mend what the umask or an older version left
}

TFileLock::~TFileLock() {
  if (FHandle >= 0) ::close(int(FHandle));  // closing drops the lock
}

bool TFileLock::TryLock() {
  if (FLocked) return true;
  for (;;) {
    if (::flock(int(FHandle), LOCK_EX | LOCK_NB) == 0) return FLocked = true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) ThrowErrno("flock");
  }
}

}  // namespace korvel
