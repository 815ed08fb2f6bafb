#pragma once
// KorvelServis started without a switch: the control panel window.

namespace korvel {

// Runs the panel until its window closes; returns the exit code. Without a display to show the
// window on, it prints why and returns non-zero.
int RunControlPanel(int argc, char** argv);

}  // namespace korvel
