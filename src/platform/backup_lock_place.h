#pragma once
// Where the lock lies that keeps two backups of one installation (its service and its control
// panel) out of the same folder at once.

#include <string>

namespace korvel {

// The lock file for backups into ABackupFolder by the program whose log folder is ALogFolder (with
// its trailing separator). Linux: in the backup folder itself. Windows: in the log folder, one per
// backup folder, since a backup folder may let other accounts create and hold files there.
std::string BackupLockPath(const std::string& ABackupFolder, const std::string& ALogFolder);

}  // namespace korvel
