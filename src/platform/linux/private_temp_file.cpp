#include "platform/private_temp_file.h"

#include "platform/linux/unique_fd.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace korvel {

TPrivateTempFile::TPrivateTempFile(const std::string& APrefix, const std::string& AContent) {
  std::string Template = (std::filesystem::temp_directory_path() / (APrefix + "XXXXXX")).string();
  std::vector<char> Name(Template.begin(), Template.end());
  Name.push_back('\0');
  // mkstemp creates the file exclusively with owner-only rights; set them again in case of an odd umask.
  TUniqueFd File(::mkostemp(Name.data(), O_CLOEXEC));
  if (!File) throw std::system_error(errno, std::system_category(), "mkostemp");
  FPath = Name.data();
  try {
    if (::fchmod(File.Get(), S_IRUSR | S_IWUSR) != 0) throw std::system_error(errno, std::system_category(), FPath);
    std::size_t Done = 0;
    while (Done < AContent.size()) {
      const ssize_t Count = ::write(File.Get(), AContent.data() + Done, AContent.size() - Done);
      if (Count < 0 && errno == EINTR) continue;
      if (Count <= 0) throw std::system_error(errno, std::system_category(), FPath);
      Done += std::size_t(Count);
    }
    if (::close(File.Release()) != 0) throw std::system_error(errno, std::system_category(), FPath);
  } catch (...) {
    ::unlink(FPath.c_str());
    throw;
  }
}

TPrivateTempFile::~TPrivateTempFile() {
  if (!FPath.empty()) ::unlink(FPath.c_str());
}

}  // namespace korvel
