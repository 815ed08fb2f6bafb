#include "small_folder.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace korvel::test {

TSmallFolder::TSmallFolder(const std::filesystem::path& APath, std::uintmax_t ABytes) : FPath(APath) {
  const std::string Options = "size=" + std::to_string(ABytes) + ",mode=0700";
  FMounted = ::mount("korvel-test", APath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) == 0;
  if (!FMounted) FError = std::strerror(errno);
}

TSmallFolder::~TSmallFolder() {
  // Detached at once even while a file in it is still open.
  if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
}

}  // namespace korvel::test
