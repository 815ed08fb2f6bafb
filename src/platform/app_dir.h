#pragma once

#include <string>

namespace korvel {

// Full path of the running executable.
std::string ExecutablePath();
// Folder of the running executable, ending with the path separator: the program's settings and
// logs live there.
std::string GetAppDir();
// Mount point of the file system that holds the running executable, ending with the separator.
std::string ExecutableVolumeRoot();

}  // namespace korvel
