#include "platform/time_zone.h"

#include <ctime>

std::int32_t utc_offset_seconds() {
  tzset();
  // `timezone` is the zone's standard offset in seconds west of UTC, whatever
  // the date.
  return static_cast<std::int32_t>(-timezone);
}
