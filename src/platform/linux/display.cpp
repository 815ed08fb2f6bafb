#include "platform/display.h"

#include <cstdlib>
#include <string_view>

namespace korvel {

namespace {

bool Set(const char* AName) {
  const char* Value = std::getenv(AName);
  return Value != nullptr && *Value != '\0';
}

}  // namespace

bool DisplayAvailable() {
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform != nullptr && *Platform != '\0') {
    const std::string_view Name(Platform);
    if (!Name.starts_with("xcb") && !Name.starts_with("wayland")) return true;  // offscreen, vnc, ...
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

}  // namespace korvel
