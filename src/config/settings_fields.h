#pragma once
// How both windows turn the texts and list positions of their controls into settings and back,
// where the two windows agree: numbers typed into a field, the period unit and the copy directions.

#include "config/app_config.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// The whole decimal number AText holds (blanks around it and a leading '+' allowed); ADefault
// when it holds none or one outside the 32-bit range.
std::int32_t IntegerOrDefault(std::string_view AText, std::int32_t ADefault);

// "Saniye", "Dakika": "dakika" in any letter case of A-Z shows minutes; anything else seconds.
int BirimToIndex(const std::string& ABirim);
std::string IndexToBirim(int AIndex);

// "Devre Dışı", "Merkezden Al", "Merkeze Gönder", "Çift Yön": the position is the mode's ordinal;
// any other position is no copy.
int SyncModeToIndex(TSyncMode AMode);
TSyncMode IndexToSyncMode(int AIndex);

}  // namespace korvel
