// Local time as the recorder's clock and schedule see it.
#pragma once

#include <cstdint>

// Standard offset of the local zone in seconds east of UTC; daylight saving
// is never applied.
std::int32_t utc_offset_seconds();

// A date and time broken down into fields (month 1-12).
struct CivilTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};
// The fields of a Unix time in the local zone.
CivilTime local_civil_time(std::int64_t unix_seconds);
// Converts fields as the standard mktime does with the daylight-saving flag
// forced to 0 (standard time of the local zone).
std::int64_t datetime_to_time_t(const CivilTime& fields);
// The current local wall-clock time converted as above: the value a clock
// write of "now" sends.
std::int64_t now_as_standard_time();
