#include "platform/shared_files.h"

#include "platform/linux/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace korvel {

namespace fs = std::filesystem;

namespace {

bool RunningAsRoot() { return ::geteuid() == 0; }

std::string FolderOf(const std::string& APath) {
  const std::string Folder = fs::path(APath).parent_path().string();
  return Folder.empty() ? std::string(".") : Folder;
}

}  // namespace

void HandToFolderOwner(int AFd, const std::string& AFolder) noexcept {
  if (!RunningAsRoot()) return;
  struct stat Folder {};
  if (::stat(AFolder.c_str(), &Folder) != 0) return;
  (void)::fchown(AFd, Folder.st_uid, Folder.st_gid);  // best effort: the file is usable by root anyway
}

bool CreateSharedFolders(const std::string& AFolder) noexcept {
  try {
    // One level at a time, so each folder made can be handed to the owner of the one above it.
    fs::path Built;
    for (const fs::path& Part : fs::path(AFolder)) {
      const fs::path Parent = Built.empty() ? fs::path(".") : Built;
      Built /= Part;
      if (::mkdir(Built.c_str(), 0777) != 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      if (RunningAsRoot()) {
        const TUniqueFd Made(::open(Built.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (Made) HandToFolderOwner(Made.Get(), Parent.string());
      }
    }
    std::error_code Ec;
    return fs::is_directory(AFolder, Ec);
  } catch (...) {
    return false;
  }
}

TFileHandle OpenSharedFileForAppend(const std::string& APath, bool* ANotAFile) noexcept {
  if (ANotAFile) *ANotAFile = false;
  // No link followed; a pipe opens without waiting for a reader and is then turned away below.
  constexpr int KAppend = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  TUniqueFd Fd(::open(APath.c_str(), KAppend));
  if (!Fd && errno == ENOENT) {
    // Made here: only then is it ours to hand over.
    Fd.Reset(::open(APath.c_str(), KAppend | O_CREAT | O_EXCL, 0666));
    if (Fd)
      HandToFolderOwner(Fd.Get(), FolderOf(APath));
    else if (errno == EEXIST)
      Fd.Reset(::open(APath.c_str(), KAppend));  // another writer made it just now
  }
  if (!Fd) {
    // A link (ELOOP), a folder (EISDIR), a pipe nobody reads (ENXIO).
    if (ANotAFile) *ANotAFile = errno == ELOOP || errno == EISDIR || errno == ENXIO;
    return nullptr;
  }
  struct stat Info {};
  if (::fstat(Fd.Get(), &Info) != 0) return nullptr;
  if (!S_ISREG(Info.st_mode)) {
    if (ANotAFile) *ANotAFile = true;
    return nullptr;
  }
  std::FILE* File = ::fdopen(Fd.Get(), "ab");
  if (File == nullptr) return nullptr;
  Fd.Release();
  return TFileHandle(File);
}

}  // namespace korvel
