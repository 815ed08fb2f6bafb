#pragma once
// Local wall-clock date-times, as the settings, logs and database exchange them.

#include <chrono>
#include <string>

namespace korvel {

// A local date-time without zone, to the millisecond.
using TDateTime = std::chrono::local_time<std::chrono::milliseconds>;
// A whole local day.
using TDate = std::chrono::local_days;

// The "never" value: 1899-12-30 00:00, day zero of the settings files' date arithmetic.
inline constexpr TDateTime KZeroDateTime{
    std::chrono::local_days{std::chrono::year{1899} / 12 / 30}};

// True when ATime is the "never" value or earlier.
inline bool IsZeroDateTime(TDateTime ATime) { return ATime <= KZeroDateTime; }

struct TDateTimeParts {
  int Year = 1899;
  unsigned Month = 12;
  unsigned Day = 30;
  unsigned Hour = 0;
  unsigned Minute = 0;
  unsigned Second = 0;
  unsigned Millisecond = 0;
};

// Builds a date-time; throws std::invalid_argument when the parts do not form a valid one.
TDateTime MakeDateTime(int AYear, unsigned AMonth, unsigned ADay, unsigned AHour = 0,
                       unsigned AMinute = 0, unsigned ASecond = 0, unsigned AMillisecond = 0);
TDateTimeParts SplitDateTime(TDateTime ATime);
TDate DateOf(TDateTime ATime);

std::string FormatDateTime(TDateTime ATime);     // yyyy-mm-dd hh:nn:ss
std::string FormatIsoDateTime(TDateTime ATime);  // yyyy-mm-ddThh:nn:ss
std::string FormatTime(TDateTime ATime);         // hh:nn:ss
std::string FormatFileStamp(TDateTime ATime);    // yyyy-mm-dd_hh-nn

}  // namespace korvel
