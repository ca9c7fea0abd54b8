// The texts of the date and time pickers and their fields: the date as
// "dd MMM, yyyy" with the current language's month abbreviation (the PC
// date's "%d %b, %Y"), the time as "HH:mm:ss" on a 24-hour clock. Reading a
// text takes only a whole, real date or time; stepping changes one field and
// wraps within it, as the arrows of a date-time picker do.
#pragma once

#include <wx/string.h>

#include <optional>

namespace picker_fields {

// Month 1-12.
struct Date {
  int year;
  int month;
  int day;
  bool operator==(const Date& o) const { return year == o.year && month == o.month && day == o.day; }
  bool operator!=(const Date& o) const { return !(*this == o); }
};

struct Time {
  int hour;
  int minute;
  int second;
  bool operator==(const Time& o) const { return hour == o.hour && minute == o.minute && second == o.second; }
  bool operator!=(const Time& o) const { return !(*this == o); }
};

// Years a date text can hold (four digits).
constexpr int kFirstYear = 1000;
constexpr int kLastYear = 9999;

// Date fields: 0 day, 1 month, 2 year; time fields: 0 hour, 1 minute, 2 second.
constexpr int kFieldCount = 3;

wxString FormatDate(const Date& date);
std::optional<Date> ParseDate(const wxString& text);
wxString FormatTime(const Time& time);
std::optional<Time> ParseTime(const wxString& text);

// The field of the text at the caret position (a caret right after a field
// belongs to it).
int DateFieldAt(const wxString& text, long caret);
int TimeFieldAt(const wxString& text, long caret);
// Where a field lies in a text: [from, to).
struct Range {
  long from;
  long to;
};
Range DateFieldRange(const wxString& text, int field);
Range TimeFieldRange(const wxString& text, int field);

// One field moved by delta, wrapping within its range (day within the
// month, month within the year); a day the new month does not have becomes
// its last. Years stop at kFirstYear and kLastYear.
Date StepDate(const Date& date, int field, int delta);
Time StepTime(const Time& time, int field, int delta);

}  // namespace picker_fields
