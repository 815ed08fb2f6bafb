#include "platform/disk_flush.h"

#include "platform/linux/unique_fd.h"
#include "platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvel {

namespace {

void Sync(int AFd, const std::string& APath) {
  if (::fsync(AFd) != 0) throw std::system_error(errno, std::generic_category(), APath);
}

}  // namespace

void FlushFile(TPrivateFile& AFile) {
  Sync(int(AFile.NativeHandle()), AFile.Path());
  NotifyFlushed(AFile.Path());
}

void FlushFolder(const std::string& AFolder) {
  // A folder opens for reading only; fsync of that descriptor writes its entries out.
  const TUniqueFd Folder(::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Folder) throw std::system_error(errno, std::generic_category(), AFolder);
  Sync(Folder.Get(), AFolder);
  NotifyFlushed(AFolder);
}

}  // namespace korvel
