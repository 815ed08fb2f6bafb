#include "support/temp_dir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace korvel::test {

TTempDir::TTempDir(std::string_view APrefix) : FOwnerPid(getpid()) {
  std::string Template = "/tmp/" + std::string(APrefix) + "XXXXXX";
  std::vector<char> Buffer(Template.begin(), Template.end());
  Buffer.push_back('\0');
  if (mkdtemp(Buffer.data()) == nullptr)
    throw std::runtime_error("cannot create a folder from " + Template + ": " +
                             std::strerror(errno));
  FPath = std::string(Buffer.data()) + "/";
}

TTempDir::~TTempDir() {
  if (getpid() != FOwnerPid) return;
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

}  // namespace korvel::test
