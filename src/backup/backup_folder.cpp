/*
 * Lists the engine's own regular files in the backup folder, finds the newest archive among them
 * and reports free room; NewestArchive returns a pointer into the vector ListOwnFiles built, valid
 * only while that vector lives.
 */
#include "backup/backup_folder.h"

#include "platform/file_times.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <limits>

namespace korvel {

namespace fs = std::filesystem;

std::vector<TOwnFile> ListOwnFiles(const fs::path& AFolder, const std::string& ADbName) {
  std::vector<TOwnFile> Files;
  for (const fs::directory_entry& Entry : fs::directory_iterator(AFolder)) {
    TOwnFile File;
    File.Path = Entry.path();
    File.Name = Utf8FromPath(Entry.path().filename());
    File.Kind = BackupFileKind(File.Name, ADbName);
    // The name is classified first, so only matching names cost a status call; symlink_status
    // keeps a link from passing as its target.
    if (File.Kind == TBackupFileKind::bkOther || !fs::is_regular_file(Entry.symlink_status())) continue;
    File.Created = FileCreationTime(Utf8FromPath(File.Path));
    Files.push_back(std::move(File));
  }
  return Files;
}

const TOwnFile* NewestArchive(const std::vector<TOwnFile>& AFiles) {
  const TOwnFile* Newest = nullptr;
  for (const TOwnFile& File : AFiles)
    if (File.Kind == TBackupFileKind::bkArchive && (!Newest || File.Created > Newest->Created)) Newest = &File;
  return Newest;
}

std::uintmax_t FreeBytes(const fs::path& AFolder) noexcept {
  std::error_code Ec;
  const fs::space_info Space = fs::space(AFolder, Ec);
  // On error the maximum makes MakeRoom's Free >= ANeeded hold, so nothing is deleted.
  return Ec ? std::numeric_limits<std::uintmax_t>::max() : Space.available;
}

}  // namespace korvel
