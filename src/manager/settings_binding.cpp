#include "manager/settings_binding.h"

#include <fmt/format.h>

#include <array>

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

}  // namespace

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
