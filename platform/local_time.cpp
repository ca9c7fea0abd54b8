#include "platform/local_time.h"

#include <ctime>

std::int32_t utc_offset_seconds() {
  tzset();
  // `timezone` is the zone's standard offset in seconds west of UTC, whatever
  // the date.
  return static_cast<std::int32_t>(-timezone);
}

CivilTime local_civil_time(std::int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                   tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

std::int64_t datetime_to_time_t(const CivilTime& fields) {
  std::tm tm{};
  tm.tm_year = fields.year - 1900;
  tm.tm_mon = fields.month - 1;
  tm.tm_mday = fields.day;
  tm.tm_hour = fields.hour;
  tm.tm_min = fields.minute;
  tm.tm_sec = fields.second;
  tm.tm_isdst = 0;  // standard time, even while daylight saving is in force
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t now_as_standard_time() {
  return datetime_to_time_t(local_civil_time(static_cast<std::int64_t>(std::time(nullptr))));
}
