#include "panel/settings_binding.h"

namespace korvel {

int HourItem(std::int32_t AHour, int AFallbackItem) {
  const std::int64_t Item = std::int64_t(AHour) - KFirstBackupHour;
  return Item >= 0 && Item < KBackupHourItems ? int(Item) : AFallbackItem;
}

std::int32_t HourOfItem(int AItem) { return AItem + KFirstBackupHour; }

int RetentionItem(std::int32_t ADays) {
  switch (ADays) {
    case 14: return 1;
    case 30: return 2;
    default: return 0;
  }
}

std::int32_t RetentionOfItem(int AItem) {
  switch (AItem) {
    case 1: return 14;
    case 2: return 30;
    default: return 7;
  }
}

}  // namespace korvel
