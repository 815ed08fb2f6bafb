#include "platform/private_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace korvel {

namespace {

constexpr mode_t KOwnerOnly = S_IRUSR | S_IWUSR;
// Names removed in a row before giving up: only someone planting a new entry at every turn gets there.
constexpr int KMaxReplaceAttempts = 16;

[[noreturn]] void ThrowErrno(int AError, const std::string& AWhat) {
  throw std::system_error(AError, std::generic_category(), AWhat);
}

// The umask may have taken more than the group and other bits away.
int OwnerOnly(int AFd, const std::string& APath) {
  if (::fchmod(AFd, KOwnerOnly) != 0) {
    const int Error = errno;
    ::close(AFd);
    ::unlink(APath.c_str());
    ThrowErrno(Error, APath);
  }
  return AFd;
}

}  // namespace

TPrivateFile TPrivateFile::ReplacingName(const std::string& APath) {
  for (int Attempt = 0; Attempt < KMaxReplaceAttempts;) {
    // O_EXCL never follows a link, not even a dangling one: whatever stands there fails with EEXIST.
    const int Fd = ::open(APath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, KOwnerOnly);
    if (Fd >= 0) return TPrivateFile(APath, OwnerOnly(Fd, APath));
    if (errno == EINTR) continue;
    if (errno != EEXIST) ThrowErrno(errno, APath);
    // Removes the name only: a link goes, its target stays untouched. A folder refuses (EISDIR).
    if (::unlink(APath.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, APath);
    ++Attempt;
  }
  ThrowErrno(EEXIST, APath);
}

TPrivateFile TPrivateFile::WithUniqueName(const std::string& APathPrefix) {
  std::vector<char> Name(APathPrefix.begin(), APathPrefix.end());
  for (const char C : std::string("XXXXXX")) Name.push_back(C);
  Name.push_back('\0');
  // Made exclusively (never through a link) with owner-only rights.
  const int Fd = ::mkostemp(Name.data(), O_CLOEXEC);
  if (Fd < 0) ThrowErrno(errno, APathPrefix + "XXXXXX");
  std::string Path(Name.data());
  return TPrivateFile(Path, OwnerOnly(Fd, Path));
}

TPrivateFile::TPrivateFile(TPrivateFile&& AOther) noexcept
    : FPath(std::move(AOther.FPath)), FHandle(std::exchange(AOther.FHandle, -1)) {}

TPrivateFile& TPrivateFile::operator=(TPrivateFile&& AOther) noexcept {
  if (this != &AOther) {
    if (FHandle >= 0) ::close(int(FHandle));
    FPath = std::move(AOther.FPath);
    FHandle = std::exchange(AOther.FHandle, -1);
  }
  return *this;
}

TPrivateFile::~TPrivateFile() {
  if (FHandle >= 0) ::close(int(FHandle));
}

std::uint64_t TPrivateFile::Size() const {
  struct stat Info {};
  if (::fstat(int(FHandle), &Info) != 0) ThrowErrno(errno, FPath);
  return std::uint64_t(Info.st_size);
}

std::size_t TPrivateFile::ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const {
  std::size_t Done = 0;
  while (Done < ASize) {
    const ssize_t Count = ::pread(int(FHandle), ABuffer + Done, ASize - Done, off_t(AOffset + Done));
    if (Count < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, FPath);
    }
    if (Count == 0) break;
    Done += std::size_t(Count);
  }
  return Done;
}

void TPrivateFile::WriteAt(std::uint64_t AOffset, const char* AData, std::size_t ASize) {
  std::size_t Done = 0;
  while (Done < ASize) {
    const ssize_t Count = ::pwrite(int(FHandle), AData + Done, ASize - Done, off_t(AOffset + Done));
    if (Count < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, FPath);
    }
    if (Count == 0) ThrowErrno(EIO, FPath);
    Done += std::size_t(Count);
  }
}

void TPrivateFile::Close() {
  const int Fd = int(std::exchange(FHandle, -1));
  if (Fd >= 0 && ::close(Fd) != 0) ThrowErrno(errno, FPath);
}

}  // namespace korvel
