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
  const int Fd = ::open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) ThrowErrno(APath);
  struct stat Info {};
  const int Error = ::fstat(Fd, &Info) != 0 ? errno : S_ISREG(Info.st_mode) ? 0 : EISDIR;
  if (Error != 0) {
    ::close(Fd);
    throw std::system_error(Error, std::generic_category(), APath);
  }
  FHandle = Fd;
  FIdentity = {std::uint64_t(Info.st_dev), std::uint64_t(Info.st_ino)};
}

TReadOnlyFile::~TReadOnlyFile() { ::close(int(FHandle)); }

std::uint64_t TReadOnlyFile::Size() const {
  struct stat Info {};
  if (::fstat(int(FHandle), &Info) != 0) ThrowErrno("fstat");
  return std::uint64_t(Info.st_size);
}

std::size_t TReadOnlyFile::ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const {
  std::size_t Done = 0;
  while (Done < ASize) {
    const ssize_t Read = ::pread(int(FHandle), ABuffer + Done, ASize - Done, off_t(AOffset + Done));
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
