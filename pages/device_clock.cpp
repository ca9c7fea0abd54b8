#include "pages/device_clock.h"

#include <ctime>
#include <initializer_list>
#include <limits>

const std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Month lengths of the summer-time day roll. February never rolls (it has no
// summer time), so leap years do not matter.
constexpr int kDaysPerMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
static_assert(sizeof(kDaysPerMonth) / sizeof(kDaysPerMonth[0]) == 12, "one length per month name");

// Summer time starts and ends at 02:00 of the recorder's standard time.
constexpr int kSummerTimeSwitchHour = 2;
// Until 1986 summer time started on the last Sunday of April.
constexpr int kFirstYearOfEarlyStart = 1987;

// Weekday (0 = Sunday) of day `day` of the month of `t`.
int WeekdayOfDay(const DeviceClockFields& t, int day) { return ((t.weekday + day - t.day) % 7 + 7) % 7; }

int FirstSunday(const DeviceClockFields& t) { return 1 + (7 - WeekdayOfDay(t, 1)) % 7; }

int LastSundayOnOrBefore(const DeviceClockFields& t, int day) { return day - WeekdayOfDay(t, day); }

bool InSummerTime(const DeviceClockFields& t) {
  switch (t.month) {
    case 4: case 5: case 6: case 7: case 8:  // May to September
      return true;
    case 3: {  // April: from 02:00 of the starting Sunday on
      const int start = t.year >= kFirstYearOfEarlyStart ? FirstSunday(t) : LastSundayOnOrBefore(t, 30);
      return t.day > start || (t.day == start && t.hour >= kSummerTimeSwitchHour);
    }
    case 9: {  // October: until 02:00 of the last Sunday
      const int end = LastSundayOnOrBefore(t, 31);
      return t.day < end || (t.day == end && t.hour < kSummerTimeSwitchHour);
    }
    default:
      return false;
  }
}

void AddSummerHour(DeviceClockFields& t) {
  if (++t.hour < 24) return;
  t.hour = 0;
  t.weekday = (t.weekday + 1) % 7;
  ++t.yearDay;
  if (++t.day > kDaysPerMonth[t.month]) {
    t.day = 1;
    ++t.month;  // never past December: summer time ends in October
  }
}

// A format with its "%u" conversions filled from `values` in turn.
std::string FillIn(const std::string& format, std::initializer_list<unsigned> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    const bool zeros = j < format.size() && format[j] == '0';
    if (zeros) ++j;
    std::size_t width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 100)
      width = width * 10 + static_cast<std::size_t>(format[j++] - '0');
    if (j >= format.size() || format[j] != 'u' || next == values.end() || width >= 100) {
      out += '%';  // not ours: as written
      continue;
    }
    std::string digits = std::to_string(*next++);
    if (digits.size() < width) digits.insert(0, width - digits.size(), zeros ? '0' : ' ');
    out += digits;
    i = j;
  }
  return out;
}

}  // namespace

std::optional<DeviceClockFields> DeviceClockSnapshot(std::int64_t time, std::int32_t utcOffset,
                                                     std::int32_t daylightSaving) {
  std::int64_t t = 0;
  if (__builtin_add_overflow(time, static_cast<std::int64_t>(utcOffset), &t)) {
    t = utcOffset < 0 ? 0 : std::numeric_limits<std::int64_t>::max();
  }
  if (t < 0) t = 0;
  if (t > std::numeric_limits<std::time_t>::max()) return std::nullopt;
  // Broken down as it stands: the sum already is the recorder's local time.
  const std::time_t seconds = static_cast<std::time_t>(t);
  std::tm tm{};
  if (gmtime_r(&seconds, &tm) == nullptr) return std::nullopt;
  DeviceClockFields fields{tm.tm_year + 1900, tm.tm_mon,  tm.tm_mday, tm.tm_hour,
                           tm.tm_min,         tm.tm_sec,  tm.tm_wday, tm.tm_yday};
  if (daylightSaving != 0 && InSummerTime(fields)) AddSummerHour(fields);
  if (fields.year <= 1970) return std::nullopt;
  return fields;
}

DeviceClockTexts DeviceClockSnapshotTexts(const DeviceClockFields& fields, const DeviceClockFormats& formats) {
  const auto month = static_cast<std::size_t>(fields.month);
  DeviceClockTexts texts;
  texts.date = FillIn(formats.day, {static_cast<unsigned>(fields.day)}) + (month < 12 ? kMonthNames[month] : "---") +
               FillIn(formats.year, {static_cast<unsigned>(fields.year)});
  texts.time = FillIn(formats.time, {static_cast<unsigned>(fields.hour), static_cast<unsigned>(fields.minute),
                                     static_cast<unsigned>(fields.second)});
  return texts;
}
