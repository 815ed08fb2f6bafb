#pragma once
// How the control panel's controls show the settings and read them back: item positions of the
// drop-down lists, and the fallbacks for texts and values that do not fit.

#include "config/app_config.h"

#include <cstdint>
#include <string>

namespace korvel {

// A period field without a whole number stands for the setting's default (a port field: see
// TDbConnectionPanel).
inline constexpr std::int32_t KFallbackPeriyot = KDefaultPeriyot;

// The hour lists hold "06:00" to "23:00".
inline constexpr int KFirstBackupHour = 6;
inline constexpr int KBackupHourItems = 18;
// Items shown for an hour outside the list: "11:00" and "21:00".
inline constexpr int KSaat1FallbackItem = 5;
inline constexpr int KSaat2FallbackItem = 15;


int HourItem(std::int32_t AHour, int AFallbackItem);
std::int32_t HourOfItem(int AItem);

// 7, 14 and 30 days are items 0, 1 and 2; any other value shows (and saves) as 7 days.
int RetentionItem(std::int32_t ADays);
std::int32_t RetentionOfItem(int AItem);


}  // namespace korvel
