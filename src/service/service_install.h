#pragma once
// The command-line roles that change this program's service. They print nothing; their results
// are not examined.

#include "platform/service_control.h"

namespace korvel {

// Registers the running executable with "/service", starting automatically.
void InstallService(TServiceControl& AControl);
void InstallService();
// Stops the service, then removes it a second later whether it has stopped or not.
void UninstallService(TServiceControl& AControl);
void UninstallService();
void StartServiceCommand(TServiceControl& AControl);
void StopServiceCommand(TServiceControl& AControl);

}  // namespace korvel
