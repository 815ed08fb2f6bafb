#include "panel/settings_binding.h"

#include <algorithm>
#include <charconv>

namespace korvel {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }

}  // namespace

std::int32_t IntegerOrFallback(const std::string& AText, std::int32_t AFallback) {
  auto First = AText.begin();
  auto Last = AText.end();
  while (First != Last && IsBlank(*First)) ++First;
  while (Last != First && IsBlank(*(Last - 1))) --Last;
  if (First != Last && *First == '+') {  // from_chars takes a minus only
    ++First;
    if (First != Last && *First == '-') return AFallback;
  }
  std::int32_t Value = 0;
  const char* Begin = AText.data() + (First - AText.begin());
  const char* End = AText.data() + (Last - AText.begin());
  const auto [Stop, Error] = std::from_chars(Begin, End, Value);
  if (Begin == End || Error != std::errc() || Stop != End) return AFallback;
  return Value;
}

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

int UnitItem(const std::string& ABirim) {
  static const std::string KDakika = "dakika";
  const bool Dakika = std::equal(ABirim.begin(), ABirim.end(), KDakika.begin(), KDakika.end(),
                                 [](char A, char B) { return LowerAscii(A) == B; });
  return Dakika ? 1 : 0;
}

std::string UnitOfItem(int AItem) { return AItem == 1 ? "dakika" : "saniye"; }

int ModeItem(TSyncMode AMode) {
  const int Item = int(AMode);
  return Item >= 0 && Item <= int(TSyncMode::smBoth) ? Item : 0;
}

TSyncMode ModeOfItem(int AItem) {
  return AItem >= 0 && AItem <= int(TSyncMode::smBoth) ? TSyncMode(AItem) : TSyncMode::smDisabled;
}

}  // namespace korvel
