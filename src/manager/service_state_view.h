#pragma once
// What the main window shows for each state of the managed service: the state codes the window
// works with, and per code the indicator, the state text, the four service buttons and the header.

#include "gui/service_group.h"
#include "platform/service_control.h"

#include <QString>

namespace korvel::manager {

// State codes: no service (or no access to the service manager), stopped, start pending, stop
// pending, running; any other code (such as a reload) shows the "other" row.
inline constexpr int KStateNoService = -1;
inline constexpr int KStateStopped = 1;
inline constexpr int KStateStartPending = 2;
inline constexpr int KStateStopPending = 3;
inline constexpr int KStateRunning = 4;
inline constexpr int KStateOther = 7;

int ServiceStateCode(TServiceRunState AState);

struct TServiceStateRow {
  TServiceGroupState Group;  // the indicator, the text in its colour, the four buttons
  QString Header;
};

TServiceStateRow ServiceStateRow(int ACode);

}  // namespace korvel::manager
