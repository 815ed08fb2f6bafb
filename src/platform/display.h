#pragma once
// Whether a program of this session can show a window.

namespace korvel {

// On Linux: a display server is named (DISPLAY, WAYLAND_DISPLAY), or the Qt platform asked for needs
// none (offscreen, vnc, ...). On Windows: always; the desktop is there.
bool DisplayAvailable();

}  // namespace korvel
