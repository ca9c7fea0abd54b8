/*
 * Converts between date and time texts and Date/Time values, and edits them one field at a time.
 * Parsing trims the text, finds the separators with MarksOf or MarksOfTime and accepts only
 * in-range fields; the same marks give the field under a caret and each field's character range.
 * Stepping wraps one field with Wrap. Typed digits go through a Typing record that StartTyping
 * restarts when the field changes and that is cleared once a field is full.
 */
#include "widgets/picker_fields.h"

#include <wx/datetime.h>

#include <algorithm>

namespace picker_fields {
namespace {

// The PC date's format, so both dates read alike.
const char kDateFormat[] = "%d %b, %Y";

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

// Digits only, at most `most` of them.
std::optional<int> Number(const wxString& text, std::size_t least, std::size_t most) {
  // Length is checked before the characters, so an empty text fails whenever least is at least 1;
  // the result is never negative.
  if (text.size() < least || text.size() > most) return std::nullopt;
  int value = 0;
  for (wxUniChar c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<int>(c.GetValue() - '0');
  }
  return value;
}

wxString Trimmed(wxString text) {
  text.Trim(true);
  text.Trim(false);
  return text;
}

wxString MonthAbbreviation(int month) {
  return Trimmed(wxDateTime(1, static_cast<wxDateTime::Month>(month - 1), 2000).Format("%b"));
}

int DaysIn(int year, int month) {
  return wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year);
}

int Wrap(int value, int first, int last) {
  const int span = last - first + 1;
  // The double modulo keeps negative offsets in range: Wrap(0, 1, 12) has span 12 and (-1 % 12 +
  // 12) % 12 = 11, giving 12.
  return first + ((value - first) % span + span) % span;
}

// End of the day field and the comma before the year (npos when missing).
struct DateMarks {
  std::size_t dayEnd;
  std::size_t comma;
};

DateMarks MarksOf(const wxString& text) {
  std::size_t dayEnd = 0;
  while (dayEnd < text.size() && IsDigit(text[dayEnd])) ++dayEnd;
  std::size_t comma = text.rfind(',');
  if (comma != wxString::npos && comma < dayEnd) comma = wxString::npos;
  return {dayEnd, comma};
}

struct TimeMarks {
  std::size_t first;
  std::size_t second;
};

TimeMarks MarksOfTime(const wxString& text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == wxString::npos ? wxString::npos : text.find(':', first + 1);
  return {first, second};
}

// A two-digit field from first to last: the digit into value, typing advanced.
template <typename Value>
Typed TypeTwoDigits(int& value, int first, int last, Typing<Value>& typing, int digit) {
  if (typing.digits == 1) {
    const int number = typing.number * 10 + digit;
    if (number < first || number > last) return Typed::kRefused;
    value = number;
    typing.digits = 2;
    return Typed::kFull;
  }
  // First digit: a 0 below the field's lowest value shows as the lowest, and the field is full at
  // once when this digit times ten already exceeds the last value, e.g. hour 3 (30 > 23); month 1
  // (10 <= 12) waits for a second digit.
  value = std::max(digit, first);
  typing.digits = 1;
  typing.number = digit;
  return digit * 10 > last ? Typed::kFull : Typed::kTaken;
}

template <typename Value>
void StartTyping(Typing<Value>& typing, int field, const Value& value) {
  // A typing in progress on the same field continues; otherwise it restarts and records the value
  // the new digits start from.
  if (typing.field == field && typing.digits > 0) return;
  typing = {field, 0, 0, value};
}

long ToLong(std::size_t at, const wxString& text) {
  return static_cast<long>(std::min(at, text.size()));
}

}  // namespace

wxString FormatDate(const Date& date) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date.day), static_cast<wxDateTime::Month>(date.month - 1),
                    date.year)
      .Format(kDateFormat);
}

std::optional<Date> ParseDate(const wxString& text) {
  const wxString s = Trimmed(text);
  const DateMarks marks = MarksOf(s);
  // Requires a comma and a blank right after the day digits, e.g. "5 Mar, 2024": dayEnd 1, comma
  // 5.
  if (marks.comma == wxString::npos || marks.dayEnd >= s.size() || !wxIsspace(s[marks.dayEnd])) return std::nullopt;
  const std::optional<int> day = Number(s.Left(marks.dayEnd), 1, 2);
  const std::optional<int> year = Number(Trimmed(s.Mid(marks.comma + 1)), 4, 4);
  const wxString monthText = Trimmed(s.Mid(marks.dayEnd, marks.comma - marks.dayEnd));
  if (!day || !year || *year < kFirstYear || monthText.empty()) return std::nullopt;
  for (int month = 1; month <= 12; ++month) {
    if (monthText.CmpNoCase(MonthAbbreviation(month)) != 0) continue;
    if (*day < 1 || *day > DaysIn(*year, month)) return std::nullopt;
    return Date{*year, month, *day};
  }
  return std::nullopt;
}

wxString FormatTime(const Time& time) {
  return wxString::Format("%02d:%02d:%02d", time.hour, time.minute, time.second);
}

std::optional<Time> ParseTime(const wxString& text) {
  const wxString s = Trimmed(text);
  const TimeMarks marks = MarksOfTime(s);
  if (marks.second == wxString::npos) return std::nullopt;
  const std::optional<int> hour = Number(s.Left(marks.first), 1, 2);
  const std::optional<int> minute = Number(s.Mid(marks.first + 1, marks.second - marks.first - 1), 2, 2);
  const std::optional<int> second = Number(s.Mid(marks.second + 1), 2, 2);
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return Time{*hour, *minute, *second};
}

int DateFieldAt(const wxString& text, long caret) {
  const DateMarks marks = MarksOf(text);
  const std::size_t at = caret < 0 ? 0 : static_cast<std::size_t>(caret);
  if (at <= marks.dayEnd) return 0;
  if (marks.comma == wxString::npos || at <= marks.comma) return 1;
  return 2;
}

int TimeFieldAt(const wxString& text, long caret) {
  const TimeMarks marks = MarksOfTime(text);
  const std::size_t at = caret < 0 ? 0 : static_cast<std::size_t>(caret);
  if (at <= marks.first) return 0;  // npos: no separator, all hour
  if (at <= marks.second) return 1;
  return 2;
}

Range DateFieldRange(const wxString& text, int field) {
  const DateMarks marks = MarksOf(text);
  // The month starts one past the day's end, skipping the blank, and the year two past the comma:
  // "05 Mar, 2024" gives day [0,2), month [3,6), year [8,12). ToLong caps positions at the text's
  // length.
  const std::size_t monthFrom = std::min(marks.dayEnd + 1, text.size());
  const std::size_t comma = marks.comma == wxString::npos ? text.size() : marks.comma;
  switch (field) {
    case 0: return {0, ToLong(marks.dayEnd, text)};
    case 1: return {ToLong(monthFrom, text), ToLong(std::max(comma, monthFrom), text)};
    default: return {ToLong(comma + 2, text), ToLong(text.size(), text)};
  }
}

Range TimeFieldRange(const wxString& text, int field) {
  const TimeMarks marks = MarksOfTime(text);
  switch (field) {
    case 0: return {0, ToLong(marks.first, text)};
    case 1: return {ToLong(marks.first + 1, text), ToLong(marks.second, text)};
    default: return {ToLong(marks.second + 1, text), ToLong(text.size(), text)};
  }
}

Date StepDate(const Date& date, int field, int delta) {
  Date d = date;
  switch (field) {
    case 0:
      // The day wraps within its own month, so it returns before the clamp below.
      d.day = Wrap(d.day + delta, 1, DaysIn(d.year, d.month));
      return d;
    case 1:
      d.month = Wrap(d.month + delta, 1, 12);
      break;
    default:
      d.year = std::clamp(d.year + delta, kFirstYear, kLastYear);
      break;
  }
  // A month or year change can leave a day the month lacks: 31 Jan 2023 stepped one month becomes
  // 28 Feb.
  d.day = std::min(d.day, DaysIn(d.year, d.month));
  return d;
}

Time StepTime(const Time& time, int field, int delta) {
  Time t = time;
  switch (field) {
    case 0: t.hour = Wrap(t.hour + delta, 0, 23); break;
    case 1: t.minute = Wrap(t.minute + delta, 0, 59); break;
    default: t.second = Wrap(t.second + delta, 0, 59); break;
  }
  return t;
}

Typed TypeDateDigit(Date& date, DateTyping& typing, int field, int digit) {
  // Checked before StartTyping, so a non-digit leaves a running typing untouched.
  if (digit < 0 || digit > 9) return Typed::kRefused;
  StartTyping(typing, field, date);
  // Edits a copy, so a refused digit leaves date as it was.
  Date d = date;
  Typed typed = Typed::kRefused;
  switch (field) {
    case 0:
      typed = TypeTwoDigits(d.day, 1, DaysIn(d.year, d.month), typing, digit);
      break;
    case 1:
      typed = TypeTwoDigits(d.month, 1, 12, typing, digit);
      break;
    default: {
      if (typing.digits == 0 && digit == 0) return Typed::kRefused;
      const int number = typing.number * 10 + digit;
      int rest = 1;
      // rest is ten to the power of the digits still to come: from 2024, digit 1 gives 1 * 1000 +
      // 2024 % 1000 = 1024, then 9 gives 19 * 100 + 24 = 1924.
      for (int i = typing.digits + 1; i < 4; ++i) rest *= 10;
      d.year = number * rest + typing.start.year % rest;
      typing.digits += 1;
      typing.number = number;
      typed = typing.digits == 4 ? Typed::kFull : Typed::kTaken;
      break;
    }
  }
  if (typed == Typed::kRefused) return typed;
  // The day comes from the typing's start, so a day shortened on the way returns: from 29 Feb
  // 2000, digits 1, 9, 9, 6 give years 1000, 1900, 1990, 1996 with days 28, 28, 28, 29.
  if (field != 0) d.day = std::min(typing.start.day, DaysIn(d.year, d.month));
  date = d;
  // A full field ends the typing, so the next digit starts a new one even in the same field.
  if (typed == Typed::kFull) typing = {};
  return typed;
}

Typed TypeTimeDigit(Time& time, TimeTyping& typing, int field, int digit) {
  if (digit < 0 || digit > 9) return Typed::kRefused;
  StartTyping(typing, field, time);
  Typed typed = Typed::kRefused;
  switch (field) {
    case 0: typed = TypeTwoDigits(time.hour, 0, 23, typing, digit); break;
    case 1: typed = TypeTwoDigits(time.minute, 0, 59, typing, digit); break;
    default: typed = TypeTwoDigits(time.second, 0, 59, typing, digit); break;
  }
  // TypeTwoDigits writes time only when it does not refuse, so no copy is needed here.
  if (typed == Typed::kFull) typing = {};
  return typed;
}

}  // namespace picker_fields
