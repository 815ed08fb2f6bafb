#pragma once
// Files and folders that the service and the control panel share beside the executable: the
// settings, the logs and what the backups leave. The service runs as the owner of the program's
// folder; a panel started as root (for example through sudo) hands whatever it creates there to
// the owner of the folder it creates it in, so the service can still read and append to it.

#include <cstdio>
#include <memory>
#include <string>

namespace korvel {

struct TFileCloser {
  void operator()(std::FILE* AFile) const noexcept { std::fclose(AFile); }
};
using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

// Creates AFolder with any missing parents; when running as root each folder made goes to the
// owner of the folder it was made in. False when AFolder is no folder afterwards.
bool CreateSharedFolders(const std::string& AFolder) noexcept;

// Opens APath for appending, creating it when missing; a file created while running as root goes
// to the owner of its folder. Only a regular file is opened: a link at that name is never followed
// and a pipe never waited on. Null when it cannot be opened; ANotAFile (when given) then tells
// whether that is because the name holds a link, a pipe, a folder or anything else but a file.
TFileHandle OpenSharedFileForAppend(const std::string& APath, bool* ANotAFile = nullptr) noexcept;

// When running as root: gives the file open as AFd, just created in AFolder, to AFolder's owner.
void HandToFolderOwner(int AFd, const std::string& AFolder) noexcept;

}  // namespace korvel
