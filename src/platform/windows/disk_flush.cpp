#include "platform/disk_flush.h"

#include "platform/private_file.h"
#include "platform/windows/win32.h"

namespace korvel {

namespace {

// What a file system answers when it does not flush folders, or flushes them only for
// administrators: the folder stays as the system keeps it, the rest of the flush order holds.
bool FolderFlushNotOffered(DWORD AError) {
  return AError == ERROR_ACCESS_DENIED || AError == ERROR_INVALID_FUNCTION || AError == ERROR_INVALID_PARAMETER ||
         AError == ERROR_NOT_SUPPORTED;
}

}  // namespace

void FlushFile(TPrivateFile& AFile) {
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(AFile.NativeHandle()))) win32::ThrowLastError(AFile.Path());
  NotifyFlushed(AFile.Path());
}

void FlushFolder(const std::string& AFolder) {
  // A folder opens only with backup semantics; flushing it needs write access to it.
  win32::TUniqueHandle Folder(::CreateFileW(win32::Wide(AFolder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!Folder) {
    const DWORD Error = ::GetLastError();
    if (!FolderFlushNotOffered(Error)) win32::ThrowError(Error, AFolder);
  } else if (!::FlushFileBuffers(Folder.Get())) {
    const DWORD Error = ::GetLastError();
    if (!FolderFlushNotOffered(Error)) win32::ThrowError(Error, AFolder);
  }
  NotifyFlushed(AFolder);
}

}  // namespace korvel
