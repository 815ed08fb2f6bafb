#pragma once
// Where the dump tools of MySQL and MariaDB servers usually lie on this system, in the order the
// backup engine tries them.

#include <span>

namespace korvel {

struct TDumpToolLocations {
  std::span<const char* const> BesideExecutable;  // relative to the executable's folder
  std::span<const char* const> Installed;         // full paths
};

TDumpToolLocations DumpToolLocations();

}  // namespace korvel
