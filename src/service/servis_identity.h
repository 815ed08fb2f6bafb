#pragma once
// KorvelServis as a service of the machine: its names and the commands that register it.

#include "platform/service_control.h"

namespace korvel {

// "KorvelServis", "KorvelServis Sync", its description, and this executable with "/install" and
// "/uninstall" as the commands that register and remove it.
TServiceIdentity KorvelServisIdentity();

}  // namespace korvel
