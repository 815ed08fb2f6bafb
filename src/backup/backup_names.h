#pragma once
// Names of the files a backup run leaves: the database name, "_", the run's start as
// "yyyy-mm-dd_hh-nn", then ".sql" for the dump and ".zip" for the archive; while the archive is
// written it is the archive's name, "." and six letters or digits.

#include "platform/date_time.h"

#include <string>

namespace korvel {

// The name without its extension, such as korveldb_2026-02-01_08-00.
std::string BackupFileStem(const std::string& ADbName, TDateTime AStart);

enum class TBackupFileKind { bkOther, bkArchive, bkDump, bkArchivePart };

// Which of the files this engine makes for ADbName AFileName names; bkOther for anything else in
// the backup folder (a person's own archives, names that merely look alike), which is never the
// engine's to delete.
TBackupFileKind BackupFileKind(const std::string& AFileName, const std::string& ADbName);
inline bool IsBackupArchiveName(const std::string& AFileName, const std::string& ADbName) {
  return BackupFileKind(AFileName, ADbName) == TBackupFileKind::bkArchive;
}

}  // namespace korvel
