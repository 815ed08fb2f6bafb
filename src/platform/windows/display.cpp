#include "platform/display.h"

namespace korvel {

bool DisplayAvailable() { return true; }

}  // namespace korvel
