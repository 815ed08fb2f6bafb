#include "config/state_time.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(StateTime, ServisReader) {
  const struct {
    const char* Text;
    std::optional<TDateTime> Expected;
  } Cases[] = {
      {"2026-02-01T08:05:09", MakeDateTime(2026, 2, 1, 8, 5, 9)},
      {"2026-02-01 08:05:09", MakeDateTime(2026, 2, 1, 8, 5, 9)},
      {"2026-2-1T8:05", MakeDateTime(2026, 2, 1, 8, 5)},
      {"2026-02-01", MakeDateTime(2026, 2, 1)},
      {"2026-02-30T00:00:00", std::nullopt},
      {"2026-02-01T25:00:00", std::nullopt},
      {"2026-02-01t08:05:09", std::nullopt},
      {"2026-02-01T08:05:09Z", std::nullopt},
      {"20260201T080509", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& C : Cases) EXPECT_EQ(ParseStateTime(C.Text), C.Expected) << C.Text;
}

TEST(StateTime, Iso8601ReaderWithOffsets) {
  const struct {
    const char* Text;
    std::optional<TDateTime> Expected;
  } Cases[] = {
      {"2026-02-01T08:05:09", MakeDateTime(2026, 2, 1, 8, 5, 9)},
      {"2026-02-01T08:05:09Z", MakeDateTime(2026, 2, 1, 8, 5, 9)},
      {"2026-02-01T08:05:09.5+03:00", MakeDateTime(2026, 2, 1, 5, 5, 9, 500)},
      {"2026-02-01T02:00:00+0300", MakeDateTime(2026, 1, 31, 23, 0, 0)},
      {"2026-02-01T22:30:00-05:30", MakeDateTime(2026, 2, 2, 4, 0, 0)},
      {"2026-02-01T08:05:09+03", MakeDateTime(2026, 2, 1, 5, 5, 9)},
      {"20260201T080509", MakeDateTime(2026, 2, 1, 8, 5, 9)},
      {"20260201", MakeDateTime(2026, 2, 1)},
      {"2026-02-01T08:05", MakeDateTime(2026, 2, 1, 8, 5)},
      {"2026-02-01 08:05:09", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-02-01T08:05:09+3:00", std::nullopt},
      {"dün", std::nullopt},
  };
  for (const auto& C : Cases) EXPECT_EQ(ParseIso8601(C.Text), C.Expected) << C.Text;
}

}  // namespace
}  // namespace korvel
