#include "platform/shared_files.h"

#include "platform/utf8_path.h"
#include "platform/windows/win32.h"

#include <fcntl.h>
#include <io.h>

#include <filesystem>

namespace korvel {

// Files made in a folder take its access list, so the service and the control panel share them
// as the folder allows: there is no owner to hand them to.
void HandToFolderOwner(int, const std::string&) noexcept {}

bool CreateSharedFolders(const std::string& AFolder) noexcept {
  try {
    std::error_code Ec;
    const std::filesystem::path Folder = PathFromUtf8(AFolder);
    std::filesystem::create_directories(Folder, Ec);
    return std::filesystem::is_directory(Folder, Ec);
  } catch (...) {
    return false;
  }
}

TFileHandle OpenSharedFileForAppend(const std::string& APath, bool* ANotAFile) noexcept {
  if (ANotAFile != nullptr) *ANotAFile = false;
  try {
    // Append access only: every write lands at the end, whoever else appends at the same time. A
    // link is opened as itself (and then refused), never followed to a file someone else chose.
    win32::TUniqueHandle File(::CreateFileW(win32::LongPath(APath).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!File) {
      // A folder at the name cannot be opened this way at all.
      const DWORD Attributes = ::GetFileAttributesW(win32::LongPath(APath).c_str());
      if (ANotAFile != nullptr && Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY))
        *ANotAFile = true;
      return nullptr;
    }
    if (!win32::IsPlainDiskFile(File.Get())) {
      if (ANotAFile != nullptr) *ANotAFile = true;
      return nullptr;
    }
    const int Fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(File.Get()), _O_APPEND | _O_WRONLY | _O_BINARY);
    if (Fd < 0) return nullptr;
    File.Release();  // the descriptor owns it now
    std::FILE* Stream = ::_fdopen(Fd, "ab");
    if (Stream == nullptr) {
      ::_close(Fd);
      return nullptr;
    }
    return TFileHandle(Stream);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korvel
