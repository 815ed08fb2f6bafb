#include "platform/date_time.h"

#include <fmt/format.h>

#include <stdexcept>

namespace korvel {

using namespace std::chrono;

TDateTime MakeDateTime(int AYear, unsigned AMonth, unsigned ADay, unsigned AHour,
                       unsigned AMinute, unsigned ASecond, unsigned AMillisecond) {
  const year_month_day Ymd{year{AYear}, month{AMonth}, day{ADay}};
  if (!Ymd.ok() || AHour > 23 || AMinute > 59 || ASecond > 59 || AMillisecond > 999)
    throw std::invalid_argument(
        fmt::format("invalid date-time {}-{}-{} {}:{}:{}", AYear, AMonth, ADay, AHour, AMinute, ASecond));
  return local_days{Ymd} + hours{AHour} + minutes{AMinute} + seconds{ASecond} +
         milliseconds{AMillisecond};
}

TDateTimeParts SplitDateTime(TDateTime ATime) {
  const auto Day = floor<days>(ATime);
  const year_month_day Ymd{Day};
  const hh_mm_ss<milliseconds> Tod{ATime - Day};
  TDateTimeParts Parts;
  Parts.Year = int(Ymd.year());
  Parts.Month = unsigned(Ymd.month());
  Parts.Day = unsigned(Ymd.day());
  Parts.Hour = unsigned(Tod.hours().count());
  Parts.Minute = unsigned(Tod.minutes().count());
  Parts.Second = unsigned(Tod.seconds().count());
  Parts.Millisecond = unsigned(Tod.subseconds().count());
  return Parts;
}

TDate DateOf(TDateTime ATime) { return floor<days>(ATime); }

std::string FormatDateTime(TDateTime ATime) {
  const auto P = SplitDateTime(ATime);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", P.Year, P.Month, P.Day, P.Hour, P.Minute,
                     P.Second);
}

std::string FormatIsoDateTime(TDateTime ATime) {
  const auto P = SplitDateTime(ATime);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", P.Year, P.Month, P.Day, P.Hour, P.Minute,
                     P.Second);
}

std::string FormatTime(TDateTime ATime) {
  const auto P = SplitDateTime(ATime);
  return fmt::format("{:02}:{:02}:{:02}", P.Hour, P.Minute, P.Second);
}

std::string FormatFileStamp(TDateTime ATime) {
  const auto P = SplitDateTime(ATime);
  return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}", P.Year, P.Month, P.Day, P.Hour, P.Minute);
}

}  // namespace korvel
