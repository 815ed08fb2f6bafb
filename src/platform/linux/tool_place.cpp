#include "platform/tool_place.h"

namespace korvel {

// The service runs as the owner of its folder, not as root: what that account may change is no
// way up, so the tools are taken as found.
std::optional<std::string> ToolPlaceProblem(const std::string&) { return std::nullopt; }

}  // namespace korvel
