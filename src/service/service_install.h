#pragma once
// The command-line roles that change this program's service.

#include "platform/service_control.h"

#include <cstdio>
#include <string>

namespace korvel {

// With rights: registers AExecutablePath with "/service", starting automatically. Without: runs
// this program's install command again with rights.
TServiceChangeResult InstallService(TServiceControl& AControl, bool AElevated,
                                    const std::string& AExecutablePath);
// With rights: stops the service, then removes it a second later whether it has stopped or not.
// Without: runs this program's uninstall command again with rights.
TServiceChangeResult UninstallService(TServiceControl& AControl, bool AElevated);

// The exit code of a change role: 0 when done; otherwise AFailure and the reason as one line on
// AOut, and 1.
int ReportServiceChange(const TServiceChangeResult& AResult, const std::string& AFailure, std::FILE* AOut);

}  // namespace korvel
