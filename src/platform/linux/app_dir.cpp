#include "platform/app_dir.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace korvel {

namespace fs = std::filesystem;

std::string ExecutablePath() {
  std::error_code Ec;
  const fs::path Path = fs::read_symlink("/proc/self/exe", Ec);
  return Ec ? std::string() : Path.string();
}

std::string GetAppDir() {
  std::string Dir = fs::path(ExecutablePath()).parent_path().string();
  if (Dir.empty() || Dir.back() != '/') Dir += '/';
  return Dir;
}

std::string ExecutableVolumeRoot() {
  // Walk up while the parent lies on the same device: the last folder reached is the mount point.
  fs::path Current = fs::path(ExecutablePath()).parent_path();
  struct stat Here {};
  if (Current.empty() || stat(Current.c_str(), &Here) != 0) return "/";
  while (Current.has_parent_path() && Current != Current.root_path()) {
    const fs::path Parent = Current.parent_path();
    struct stat Up {};
    if (stat(Parent.c_str(), &Up) != 0 || Up.st_dev != Here.st_dev) break;
    Current = Parent;
  }
  std::string Root = Current.string();
  if (Root.empty() || Root.back() != '/') Root += '/';
  return Root;
}

}  // namespace korvel
