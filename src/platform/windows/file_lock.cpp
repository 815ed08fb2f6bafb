#include "platform/file_lock.h"

#include "platform/windows/win32.h"

namespace korvel {

namespace {

HANDLE AsHandle(std::intptr_t AHandle) { return reinterpret_cast<HANDLE>(AHandle); }

}  // namespace

TFileLock::TFileLock(const std::string& APath) {
  // Read access is enough for a lock; every kind of sharing, so a panel and a service both open it.
  // A link is opened as itself, never followed to a file someone else chose. A new lock file lets
  // only this account, the system and the administrators in: nobody else can open it to hold it.
  win32::TPrivateSecurity Security;
  win32::TUniqueHandle File(::CreateFileW(win32::LongPath(APath).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, Security.Attributes(),
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!File) win32::ThrowLastError(APath);
  if (!win32::IsPlainDiskFile(File.Get())) win32::ThrowError(ERROR_CANT_ACCESS_FILE, APath + " is not a regular file");
  FHandle = reinterpret_cast<std::intptr_t>(File.Release());
}

TFileLock::~TFileLock() {
  if (FHandle != -1) ::CloseHandle(AsHandle(FHandle));  // closing drops the lock
}

bool TFileLock::TryLock() {
  if (FLocked) return true;
  OVERLAPPED Whole{};
  if (::LockFileEx(AsHandle(FHandle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &Whole))
    return FLocked = true;
  const DWORD Error = ::GetLastError();
  if (Error == ERROR_LOCK_VIOLATION || Error == ERROR_IO_PENDING) return false;
  win32::ThrowError(Error, "LockFileEx");
}

}  // namespace korvel
