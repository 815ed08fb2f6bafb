#pragma once

#include <string>

namespace korvel {

// Full path of the running executable.
std::string ExecutablePath();
// Folder of the running executable, ending with the path separator.
std::string ExecutableDir();
// Mount point of the file system that holds the running executable, ending with the separator.
std::string ExecutableVolumeRoot();

}  // namespace korvel
