#include "platform/file_times.h"

#include "platform/windows/win32.h"

namespace korvel {

TDateTime FileCreationTime(const std::string& APath) {
  WIN32_FILE_ATTRIBUTE_DATA Info{};
  if (!::GetFileAttributesExW(win32::LongPath(APath).c_str(), GetFileExInfoStandard, &Info))
    win32::ThrowLastError(APath);
  SYSTEMTIME Utc{}, Local{};
  if (!::FileTimeToSystemTime(&Info.ftCreationTime, &Utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &Utc, &Local))
    win32::ThrowLastError(APath);
  return MakeDateTime(Local.wYear, Local.wMonth, Local.wDay, Local.wHour, Local.wMinute, Local.wSecond,
                      Local.wMilliseconds);
}

}  // namespace korvel
