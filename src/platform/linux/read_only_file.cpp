#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvel {

namespace {

[[noreturn]] void ThrowErrno(const std::string& AWhat) {
  throw std::system_error(errno, std::generic_category(), AWhat);
}

}  // namespace

TReadOnlyFile::TReadOnlyFile(const std::string& APath) {
  // Never waits in the opening: a pipe at the path (with no writer) would hold it for good. What
  // is not a regular file is refused right after.
  FFd = ::open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (FFd < 0) ThrowErrno(APath);
  struct stat Info {};
  const int Error = ::fstat(FFd, &Info) != 0 ? errno : S_ISREG(Info.st_mode) ? 0 : EISDIR;
  if (Error != 0) {
    ::close(FFd);
    throw std::system_error(Error, std::generic_category(), APath);
  }
  FIdentity = {std::uint64_t(Info.st_dev), std::uint64_t(Info.st_ino)};
}

TReadOnlyFile::~TReadOnlyFile() { ::close(FFd); }

std::uint64_t TReadOnlyFile::Size() const {
  struct stat Info {};
  if (::fstat(FFd, &Info) != 0) ThrowErrno("fstat");
  return std::uint64_t(Info.st_size);
}

std::size_t TReadOnlyFile::ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const {
  std::size_t Done = 0;
  while (Done < ASize) {
    const ssize_t Read = ::pread(FFd, ABuffer + Done, ASize - Done, off_t(AOffset + Done));
    if (Read < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("pread");
    }
    if (Read == 0) break;
    Done += std::size_t(Read);
  }
  return Done;
}

}  // namespace korvel
