// The texts of the date and time pickers and their fields: the date as
// "dd MMM, yyyy" with the current language's month abbreviation (the PC
// date's "%d %b, %Y"), the time as "HH:mm:ss" on a 24-hour clock. Reading a
// text takes only a whole, real date or time; stepping changes one field and
// wraps within it, as the arrows of a date-time picker do. Typing goes into
// one field at a time and leaves a whole date or time after every digit.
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

// The digits typed into one field since it was chosen or last filled.
template <typename Value>
struct Typing {
  int field = -1;  // the field they went into; -1 while none was typed
  int digits = 0;
  int number = 0;  // the digits typed, as a number
  Value start{};   // the value before the first of them
};
using DateTyping = Typing<Date>;
using TimeTyping = Typing<Time>;

// What one digit typed into a field did: refused (nothing changed), taken
// (the field may take more), or taken and the field is full (the typing ends).
enum class Typed { kRefused, kTaken, kFull };

// A digit (0-9) typed into a field; a digit into another field than the
// typing's starts anew. A two-digit field takes the digit as its value (a 0
// as its lowest, 1, for day and month) and is full after a second digit, or
// at once when no second digit could follow; a second digit that gives no
// value of the field (a day the month does not have, hour 24, month 13, 00)
// is refused. The year takes its four digits from the left, the rest of it
// staying as it was, so that it is a year after every digit; a first 0 is
// refused. When the month or year changes, the day the typing started with
// is kept where the new month has it, else the month's last.
Typed TypeDateDigit(Date& date, DateTyping& typing, int field, int digit);
Typed TypeTimeDigit(Time& time, TimeTyping& typing, int field, int digit);

}  // namespace picker_fields
