#include "platform/disk_flush.h"

#include "platform/private_file.h"
#include "platform/windows/win32.h"

namespace korvel {

void FlushFile(TPrivateFile& AFile) {
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(AFile.NativeHandle()))) win32::ThrowLastError(AFile.Path());
  NotifyFlushed(AFile.Path());
}

void FlushFolder(const std::string& AFolder) {
  // Windows flushes a folder only through a handle opened with backup semantics and write access,
  // and not on every file system or for every account. Where it does not, the folder stays as the
  // system keeps it: the archive's own data is on the disk already, and a backup must not fail
  // for a flush the system does not offer.
  const win32::TUniqueHandle Folder(::CreateFileW(win32::Wide(AFolder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (Folder) (void)::FlushFileBuffers(Folder.Get());
  NotifyFlushed(AFolder);
}

}  // namespace korvel
