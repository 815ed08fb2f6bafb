#include "platform/backup_lock_place.h"

#include "platform/windows/win32.h"

#include <cstdint>
#include <cstdio>

namespace korvel {

std::string BackupLockPath(const std::string& ABackupFolder, const std::string& ALogFolder) {
  // One name per folder however its letters are cased or its end is written (FNV-1a of the text).
  std::wstring Folder = win32::Wide(ABackupFolder);
  while (Folder.size() > 3 && (Folder.back() == L'\\' || Folder.back() == L'/')) Folder.pop_back();
  for (wchar_t& C : Folder)
    if (C == L'/') C = L'\\';
  if (!Folder.empty()) ::CharLowerBuffW(Folder.data(), DWORD(Folder.size()));
  std::uint64_t Hash = 14695981039346656037ull;
  for (const wchar_t C : Folder) {
    Hash ^= std::uint64_t(C);
    Hash *= 1099511628211ull;
  }
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", static_cast<unsigned long long>(Hash));
  return ALogFolder + ".korvel-yedekleme-" + Hex + ".lock";
}

}  // namespace korvel
