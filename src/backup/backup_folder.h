#pragma once
// The files the engine itself makes in the backup folder, as they stand there now: archives, dumps
// and archives still being written, of one database. Only regular files count: a link, a folder or
// a pipe at such a name is nobody's the engine may touch.

#include "backup/backup_names.h"
#include "platform/date_time.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel {

struct TOwnFile {
  std::filesystem::path Path;
  std::string Name;  // without the folder
  TBackupFileKind Kind = TBackupFileKind::bkOther;
  TDateTime Created = KZeroDateTime;
};

// The engine's files of ADbName directly in AFolder, in the order the listing returns them.
// Throws (std::filesystem_error, std::system_error) when the folder or a file cannot be examined.
std::vector<TOwnFile> ListOwnFiles(const std::filesystem::path& AFolder, const std::string& ADbName);

// The archive among AFiles created last; null when there is none.
const TOwnFile* NewestArchive(const std::vector<TOwnFile>& AFiles);

// The bytes a process may still write in AFolder; the most the type holds when the system cannot
// tell, so that nothing is deleted on a guess.
std::uintmax_t FreeBytes(const std::filesystem::path& AFolder) noexcept;

}  // namespace korvel
