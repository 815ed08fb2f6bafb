#pragma once
// How the main window's controls show the settings and turn back into them: the item of each
// drop-down list for a stored value, with the fallbacks for values the lists do not hold.

#include "config/app_config.h"
#include "config/settings_fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::manager {

// A field without a whole number stands for the setting's default: KDefaultLocalPort,
// KDefaultMerkezPort and KDefaultPeriyot (the server port's is KDefaultHttpPort).

// "06:00" to "14:00"; other hours show "11:00".
int Saat1ToIndex(std::int32_t AHour);
std::int32_t IndexToSaat1(int AIndex);
// "15:00" to "23:00"; other hours show "21:00".
int Saat2ToIndex(std::int32_t AHour);
std::int32_t IndexToSaat2(int AIndex);

// "3 gun", "7 gun", "14 gun", "30 gun"; other values show "7 gun".
int SaklaSureToIndex(std::int32_t ADays);
std::int32_t IndexToSaklaSure(int AIndex);

// "Son Sync: dd.mm hh:nn", or "Son Sync: ---" before the first sync.
std::string LastSyncText(TDateTime ALastSyncTime);

}  // namespace korvel::manager
