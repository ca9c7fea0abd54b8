// The recorder's clock as the Date Time page's snapshot shows it: the clock
// page's time moved into the recorder's local time and summer time, broken
// down, and written as the two snapshot texts. No toolkit code, so the
// decoding can be exercised on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Month abbreviations of the recorder-clock snapshot (never translated).
extern const std::array<const char*, 12> kMonthNames;

// The recorder's clock broken down for display: month 0-11, weekday 0 =
// Sunday, day of year 0-365.
struct DeviceClockFields {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int weekday;
  int yearDay;
};

// The recorder time T (seconds since 1970 UTC) moved by the UTC offset and,
// while the daylight-saving flag is set, by the summer-time hour of the
// recorder's rule. Nothing when the result lies in 1970 or earlier (a
// negative sum counts as 1970) or cannot be broken down.
std::optional<DeviceClockFields> DeviceClockSnapshot(std::int64_t time, std::int32_t utcOffset,
                                                     std::int32_t daylightSaving);

// The formats of the snapshot texts, as the catalog translates them.
struct DeviceClockFormats {
  std::string day = "%02u ";
  std::string year = ", %04u";
  std::string time = "%02u:%02u:%02u";
};

struct DeviceClockTexts {
  std::string date;  // day, month abbreviation, year: "05 Jan, 2011"
  std::string time;  // "13:05:09"
};

// The snapshot texts of the fields. A format's "%u" conversions (with an
// optional 0 flag and width) and "%%" are filled in; anything else, such as a
// conversion a translation got wrong, stands as written.
DeviceClockTexts DeviceClockSnapshotTexts(const DeviceClockFields& fields,
                                          const DeviceClockFormats& formats = DeviceClockFormats());
