#pragma once
// The dump tool a window test's backups run: here the real mariadb-dump the machine has installed,
// which the backup engine finds where it looks. Windows has a form of its own
// (tests/windows/include/support/dump_tool.h): no Windows dump tool can be had there.

#include <string>

namespace korvel::test {

// Makes a dump tool available to a backup engine of the program folder AAppDir.
inline void ProvideDumpTool(const std::string& /*AAppDir*/) {}

}  // namespace korvel::test
