#include "platform/backup_lock_place.h"

#include "platform/utf8_path.h"

namespace korvel {

std::string BackupLockPath(const std::string& ABackupFolder, const std::string&) {
  return Utf8FromPath(PathFromUtf8(ABackupFolder) / ".korvel-yedekleme.lock");
}

}  // namespace korvel
