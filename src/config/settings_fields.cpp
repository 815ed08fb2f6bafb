#include "config/settings_fields.h"

#include <charconv>

namespace korvel {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }

}  // namespace

std::int32_t IntegerOrDefault(std::string_view AText, std::int32_t ADefault) {
  while (!AText.empty() && IsBlank(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && IsBlank(AText.back())) AText.remove_suffix(1);
  if (AText.starts_with('+')) {
    AText.remove_prefix(1);  // from_chars takes a minus only
    if (AText.starts_with('-')) return ADefault;
  }
  std::int32_t Value = 0;
  const char* End = AText.data() + AText.size();
  const auto [Stop, Error] = std::from_chars(AText.data(), End, Value);
  if (AText.empty() || Error != std::errc() || Stop != End) return ADefault;
  return Value;
}

int BirimToIndex(const std::string& ABirim) {
  constexpr std::string_view KDakika = "dakika";
  if (ABirim.size() != KDakika.size()) return 0;
  for (std::size_t I = 0; I < KDakika.size(); ++I)
    if (LowerAscii(ABirim[I]) != KDakika[I]) return 0;
  return 1;
}

std::string IndexToBirim(int AIndex) { return AIndex == 1 ? "dakika" : "saniye"; }

int SyncModeToIndex(TSyncMode AMode) {
  const int Index = int(AMode);
  return Index >= 0 && Index <= int(TSyncMode::smBoth) ? Index : 0;
}

TSyncMode IndexToSyncMode(int AIndex) {
  return AIndex >= 0 && AIndex <= int(TSyncMode::smBoth) ? TSyncMode(AIndex) : TSyncMode::smDisabled;
}

}  // namespace korvel
