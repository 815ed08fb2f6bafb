#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvel {

TFileLock::TFileLock(const std::string& APath) {
  FHandle = ::open(APath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (FHandle < 0) throw std::system_error(errno, std::system_category(), APath);
}

TFileLock::~TFileLock() {
  if (FHandle >= 0) ::close(FHandle);  // closing drops the lock
}

bool TFileLock::TryLock() {
  if (FLocked) return true;
  for (;;) {
    if (::flock(FHandle, LOCK_EX | LOCK_NB) == 0) return FLocked = true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) throw std::system_error(errno, std::system_category(), "flock");
  }
}

}  // namespace korvel
