#include "config/settings_fields.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(SettingsFields, TypedNumbersAndTheirFallback) {
  const struct {
    const char* Text;
    std::int32_t Expected;
  } Cases[] = {
      {"3307", 3307}, {" 42\t", 42}, {"+8", 8}, {"-15", -15}, {"0", 0},
      {"", 7}, {"   ", 7}, {"12a", 7}, {"a12", 7}, {"1 2", 7}, {"+-5", 7}, {"--5", 7}, {"30.5", 7},
      {"2147483647", 2147483647}, {"2147483648", 7}, {"-2147483649", 7},
  };
  for (const auto& Case : Cases) EXPECT_EQ(IntegerOrDefault(Case.Text, 7), Case.Expected) << '"' << Case.Text << '"';
}

TEST(SettingsFields, UnitAndDirectionListsRoundTrip) {
  for (const char* Minutes : {"dakika", "DAKIKA", "Dakika"}) EXPECT_EQ(BirimToIndex(Minutes), 1) << Minutes;
  for (const char* Seconds : {"saniye", "", "dakika ", "dk", "DAKİKA"}) EXPECT_EQ(BirimToIndex(Seconds), 0) << Seconds;
  EXPECT_EQ(IndexToBirim(1), "dakika");
  for (const int Other : {0, -1, 2}) EXPECT_EQ(IndexToBirim(Other), "saniye");

  for (const TSyncMode Mode : {TSyncMode::smDisabled, TSyncMode::smFromMerkez, TSyncMode::smToMerkez, TSyncMode::smBoth})
    EXPECT_EQ(IndexToSyncMode(SyncModeToIndex(Mode)), Mode);
  EXPECT_EQ(SyncModeToIndex(TSyncMode(9)), 0);
  for (const int Other : {-1, 4}) EXPECT_EQ(IndexToSyncMode(Other), TSyncMode::smDisabled);
}

}  // namespace
}  // namespace korvel
