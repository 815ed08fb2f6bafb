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

TFileHandle OpenSharedFileForAppend(const std::string& APath) noexcept {
  try {
    // Append access only: every write lands at the end, whoever else appends at the same time.
    win32::TUniqueHandle File(::CreateFileW(win32::Wide(APath).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File) return nullptr;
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
