#include "manager/settings_binding.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace korvel::manager {

namespace {

constexpr int KFirstSaat1 = 6;
constexpr int KLastSaat1 = 14;
constexpr int KDefaultSaat1Index = 11 - KFirstSaat1;
constexpr int KFirstSaat2 = 15;
constexpr int KLastSaat2 = 23;
constexpr int KDefaultSaat2Index = 21 - KFirstSaat2;
constexpr std::array<std::int32_t, 4> KSaklaSureDays{3, 7, 14, 30};
constexpr int KDefaultSaklaSureIndex = 1;

std::string AsciiLower(std::string AText) {
  for (char& C : AText)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return AText;
}

}  // namespace

std::int32_t IntOfText(std::string_view AText, std::int32_t ADefault) {
  const auto First = AText.find_first_not_of(" \t");
  if (First == std::string_view::npos) return ADefault;
  AText = AText.substr(First, AText.find_last_not_of(" \t") - First + 1);
  if (AText.starts_with('+')) AText.remove_prefix(1);
  std::int32_t Value = 0;
  const auto [End, Error] = std::from_chars(AText.data(), AText.data() + AText.size(), Value);
  if (Error != std::errc() || End != AText.data() + AText.size()) return ADefault;
  return Value;
}

int SyncModeToIndex(TSyncMode AMode) {
  switch (AMode) {
    case TSyncMode::smDisabled: return 0;
    case TSyncMode::smFromMerkez: return 1;
    case TSyncMode::smToMerkez: return 2;
    case TSyncMode::smBoth: return 3;
  }
  return 0;
}

TSyncMode IndexToSyncMode(int AIndex) {
  switch (AIndex) {
    case 1: return TSyncMode::smFromMerkez;
    case 2: return TSyncMode::smToMerkez;
    case 3: return TSyncMode::smBoth;
    default: return TSyncMode::smDisabled;
  }
}

int BirimToIndex(const std::string& ABirim) { return AsciiLower(ABirim) == "dakika" ? 1 : 0; }

std::string IndexToBirim(int AIndex) { return AIndex == 1 ? "dakika" : "saniye"; }

int Saat1ToIndex(std::int32_t AHour) {
  return AHour >= KFirstSaat1 && AHour <= KLastSaat1 ? AHour - KFirstSaat1 : KDefaultSaat1Index;
}

std::int32_t IndexToSaat1(int AIndex) { return AIndex + KFirstSaat1; }

int Saat2ToIndex(std::int32_t AHour) {
  return AHour >= KFirstSaat2 && AHour <= KLastSaat2 ? AHour - KFirstSaat2 : KDefaultSaat2Index;
}

std::int32_t IndexToSaat2(int AIndex) { return AIndex + KFirstSaat2; }

int SaklaSureToIndex(std::int32_t ADays) {
  for (std::size_t I = 0; I < KSaklaSureDays.size(); ++I)
    if (KSaklaSureDays[I] == ADays) return int(I);
  return KDefaultSaklaSureIndex;
}

std::int32_t IndexToSaklaSure(int AIndex) {
  return AIndex >= 0 && std::size_t(AIndex) < KSaklaSureDays.size() ? KSaklaSureDays[std::size_t(AIndex)]
                                                                    : KSaklaSureDays[KDefaultSaklaSureIndex];
}

std::string LastSyncText(TDateTime ALastSyncTime) {
  if (IsZeroDateTime(ALastSyncTime)) return "Son Sync: ---";
  const TDateTimeParts P = SplitDateTime(ALastSyncTime);
  return fmt::format("Son Sync: {:02}.{:02} {:02}:{:02}", P.Day, P.Month, P.Hour, P.Minute);
}

}  // namespace korvel::manager
