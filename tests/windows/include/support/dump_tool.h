#pragma once
// The dump tool a window test's backups run on Windows: the Windows stand-in dump tool
// (tests/windows/standin_dump.cpp), placed in the program folder as "mysqldump.exe", where the
// backup engine looks first. It writes a dump without asking the server, so a login it should
// refuse still dumps: the cases that need that are left out (window_tests.cmake).

#include <string>

namespace korvel::test {

// Makes a dump tool available to a backup engine of the program folder AAppDir.
void ProvideDumpTool(const std::string& AAppDir);

}  // namespace korvel::test
