#pragma once
// Which of the two databases a part of a window is for.

#include "config/app_config.h"

#include <cstdint>

namespace korvel {

enum class TDbSide : std::uint8_t { dsLocal, dsMerkez };

// "Local", "Merkez": part of the object names of the side's controls and of what the windows say
// of it.
constexpr const char* DbSideName(TDbSide ASide) { return ASide == TDbSide::dsLocal ? "Local" : "Merkez"; }

// The port a field without a whole number stands for: the setting's default.
constexpr std::int32_t FallbackPort(TDbSide ASide) {
  return ASide == TDbSide::dsLocal ? KDefaultLocalPort : KDefaultMerkezPort;
}

}  // namespace korvel
