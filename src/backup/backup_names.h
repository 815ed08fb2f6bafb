#pragma once
// Names of the files a backup run leaves: the database name, "_", the run's start as
// "yyyy-mm-dd_hh-nn", then ".sql" for the dump and ".zip" for the archive.

#include "platform/date_time.h"

#include <string>

namespace korvel {

// The name without its extension, such as korveldb_2026-02-01_08-00.
std::string BackupFileStem(const std::string& ADbName, TDateTime AStart);

// True only for a name this engine gives an archive of ADbName: any other file in the backup
// folder (a person's own archives, names that merely look alike) is not the engine's to delete.
bool IsBackupArchiveName(const std::string& AFileName, const std::string& ADbName);

}  // namespace korvel
