// The local time zone as the recorder's clock and schedule see it.
#pragma once

#include <cstdint>

// Standard offset of the local zone in seconds east of UTC; daylight saving
// is never applied.
std::int32_t utc_offset_seconds();
