/*
 * Date and time fields made of a read-only text and a painted button beside it. layout_FieldPicker
 * owns keys, mouse, focus and the marking of one field, and calls the virtual ValueText, TakeText,
 * StepField, TypeDigit, EndTyping, SendChanged, OnButton and OnSpecialKey that each picker fills
 * in over its own value and typing_ state. A change by the user runs through ValueChangedByUser,
 * which shows the value, marks the field and sends wxEVT_DATE_CHANGED or wxEVT_TIME_CHANGED. The
 * date picker's drop-down button opens a calendar in a transient popup built on first use. The
 * time picker's up/down button steps the selected field.
 */
#include "widgets/layout_DateTimePicker.h"

#include <gtk/gtk.h>
#include <wx/dateevt.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

namespace {

using picker_fields::Date;
using picker_fields::Time;

// Room for the arrows beside the text; as high as the text.
constexpr int kButtonWidth = 22;
// Each arrow is 8 pixels wide and 4 high.
constexpr int kArrowHalfWidth = 4;

Date DateOf(const wxDateTime& value) {
  // wxDateTime counts months from 0 and Date from 1, e.g. wxDateTime::Jan (0) becomes month 1.
  return {value.GetYear(), static_cast<int>(value.GetMonth()) + 1, value.GetDay()};
}

bool UsableDate(const wxDateTime& value) {
  // Dates outside picker_fields' years are refused: the constructor puts today in their place, and
  // SetValue and TakeCalendarDate ignore them.
  return value.IsValid() && value.GetYear() >= picker_fields::kFirstYear &&
         value.GetYear() <= picker_fields::kLastYear;
}

// A filled triangle pointing up or down, centred at (cx, cy).
void DrawArrow(wxDC& dc, int cx, int cy, bool up) {
  const int w = kArrowHalfWidth, h = kArrowHalfWidth / 2;
  // For an up arrow the base lies below the centre and the tip above, e.g. cy 10 gives base 12 and
  // tip 8; a down arrow swaps them.
  const int base = up ? cy + h : cy - h, tip = up ? cy - h : cy + h;
  const wxPoint points[] = {{cx - w, base}, {cx + w, base}, {cx, tip}};
  dc.DrawPolygon(3, points);
}

}  // namespace

// ---------------------------------------------------------------------------

layout_PickerButton::layout_PickerButton(wxWindow* parent, Kind kind, const wxSize& size,
                                         std::function<void(int)> onClick)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, "pickerButton"),
      kind_(kind),
      onClick_(std::move(onClick)) {
  // The paint handler clears and draws the whole button itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &layout_PickerButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &layout_PickerButton::OnLeftDown, this);
  // A quick second press comes as a double click; taking it as a press keeps each of several fast
  // clicks a step.
  Bind(wxEVT_LEFT_DCLICK, &layout_PickerButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &layout_PickerButton::OnLeftUp, this);
  // If the capture is taken away, no release will arrive, so the press is dropped.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &layout_PickerButton::OnCaptureLost, this);
}

int layout_PickerButton::PartAt(const wxPoint& point) const {
  // +1 is the upper half of an up/down button, -1 its lower half or the whole drop-down, e.g.
  // height 24: y 11 gives +1, y 12 gives -1.
  return kind_ == kUpDown && point.y < GetClientSize().y / 2 ? +1 : -1;
}

void layout_PickerButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  // Cleared to the parent's colour so the corners around the rounded buttons match the panel.
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  const int flags = IsEnabled() ? 0 : static_cast<int>(wxCONTROL_DISABLED);
  wxRendererNative& renderer = wxRendererNative::Get();
  const wxColour ink = wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
  dc.SetPen(wxPen(ink));
  dc.SetBrush(wxBrush(ink));
  if (kind_ == kDropDown) {
    // A drop-down's pressed_ is only ever -1 or 0, so any non-zero value draws it pressed.
    renderer.DrawPushButton(this, dc, wxRect(size), flags | (pressed_ != 0 ? static_cast<int>(wxCONTROL_PRESSED) : 0));
    dc.SetPen(wxPen(ink));
    dc.SetBrush(wxBrush(ink));
    DrawArrow(dc, size.x / 2, size.y / 2, false);
    return;
  }
  const int half = size.y / 2;
  // An odd height gives the extra pixel to the lower half, e.g. 25 gives an upper half of 12 and a
  // lower one of 13 starting at 12.
  const wxRect upper(0, 0, size.x, half), lower(0, half, size.x, size.y - half);
  renderer.DrawPushButton(this, dc, upper, flags | (pressed_ > 0 ? static_cast<int>(wxCONTROL_PRESSED) : 0));
  renderer.DrawPushButton(this, dc, lower, flags | (pressed_ < 0 ? static_cast<int>(wxCONTROL_PRESSED) : 0));
  dc.SetPen(wxPen(ink));
  dc.SetBrush(wxBrush(ink));
  DrawArrow(dc, size.x / 2, upper.y + upper.height / 2, true);
  DrawArrow(dc, size.x / 2, lower.y + lower.height / 2, false);
}

void layout_PickerButton::OnLeftDown(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  // The capture makes the release come here even when the pointer has left the button.
  pressed_ = PartAt(event.GetPosition());
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

void layout_PickerButton::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  // pressed_ is cleared and repainted before the callback, so the button is drawn released
  // whatever the callback does.
  const int part = pressed_;
  pressed_ = 0;
  Refresh();
  // A release off the button is no click.
  if (part != 0 && wxRect(GetClientSize()).Contains(event.GetPosition()) && PartAt(event.GetPosition()) == part &&
      onClick_) {
    // The click counts only on the same half as the press: pressing the upper half and releasing
    // on the lower one steps nothing.
    onClick_(part);
  }
}

void layout_PickerButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // With pressed_ at 0 a later release makes no click.
  pressed_ = 0;
  Refresh();
}

// ---------------------------------------------------------------------------

layout_FieldPicker::layout_FieldPicker(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxString& name,
                                       layout_PickerButton::Kind kind, const std::vector<wxString>& sampleTexts,
                                       FieldLayout layout)
    : wxPanel(parent, id, pos, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, name), layout_(layout) {
  // Read-only: the keys below are the only way in, so no paste, input
  // method or dropped text leaves a text that is no value.
  text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxDefaultSize,
                         wxTE_PROCESS_ENTER | wxTE_READONLY);
  int widest = 0;
  // The text is as wide as the widest sample, so every value the field can show fits.
  for (const wxString& sample : sampleTexts) widest = std::max(widest, text_->GetTextExtent(sample).x);
  const wxSize textSize = text_->GetSizeFromTextSize(widest);
  text_->SetSize(textSize);
  // The button is as high as the text and is placed right after it; the panel is sized to hold
  // both and never shrinks below that.
  button_ = new layout_PickerButton(this, kind, wxSize(kButtonWidth, textSize.y),
                                    [this](int part) { OnButton(part); });
  button_->Move(textSize.x, 0);
  SetSize(textSize.x + kButtonWidth, textSize.y);
  SetMinSize(GetSize());

  // These handlers sit on the text, which has the focus and the mouse, not on the panel.
  text_->Bind(wxEVT_TEXT, &layout_FieldPicker::OnTextChanged, this);
  text_->Bind(wxEVT_KEY_DOWN, &layout_FieldPicker::OnKeyDown, this);
  text_->Bind(wxEVT_TEXT_ENTER, &layout_FieldPicker::OnTextEnter, this);
  text_->Bind(wxEVT_SET_FOCUS, &layout_FieldPicker::OnTextFocus, this);
  text_->Bind(wxEVT_KILL_FOCUS, &layout_FieldPicker::OnTextFocusLost, this);
  text_->Bind(wxEVT_LEFT_DOWN, &layout_FieldPicker::OnTextMouseDown, this);
  text_->Bind(wxEVT_LEFT_DCLICK, &layout_FieldPicker::OnTextMouseDown, this);
}

void layout_FieldPicker::ShowValue() {
  // showing_ makes OnTextChanged ignore any text event raised by showing the value itself.
  showing_ = true;
  text_->ChangeValue(ValueText());
  showing_ = false;
  // Replacing the text loses its selection, so the field is marked again afterwards.
  MarkField();
}

void layout_FieldPicker::MarkField() {
  const picker_fields::Range range = layout_.fieldRange(text_->GetValue(), field_);
  text_->SetSelection(range.from, range.to);
  // The selection is read back, not copied from range, so GetField compares against what the text
  // really holds.
  text_->GetSelection(&markedFrom_, &markedTo_);
}

// The field is set before the value is shown, so the new field is the one marked, and listeners
// hear of the change only after the text shows it.
void layout_FieldPicker::ValueChangedByUser(int selectField) {
  field_ = selectField;
  ShowValue();
  SendChanged();
}

int layout_FieldPicker::FieldAtCaret() const {
  return layout_.fieldAt(text_->GetValue(), text_->GetInsertionPoint());
}

int layout_FieldPicker::GetField() {
  long from = 0, to = 0;
  text_->GetSelection(&from, &to);
  // A selection other than the one last marked means a click or the text's own keys moved it.
  if (from != markedFrom_ || to != markedTo_) {
    // Moved by other means than these keys: the field the caret is in.
    EndTyping();
    field_ = FieldAtCaret();
    MarkField();
  }
  return field_;
}

void layout_FieldPicker::SelectField(int field) {
  EndTyping();
  // Out-of-range fields stop at the ends, e.g. Left on field 0 asks for -1 and stays on 0.
  field_ = std::clamp(field, 0, picker_fields::kFieldCount - 1);
  MarkField();
}

void layout_FieldPicker::StepSelectedField(int delta) { StepAndShow(GetField(), delta); }

void layout_FieldPicker::StepAndShow(int field, int delta) {
  EndTyping();
  // When stepping leaves the value unchanged, no event is sent, but the value is still shown
  // afresh and the field marked.
  if (StepField(field, delta)) {
    ValueChangedByUser(field);
  } else {
    field_ = field;
    ShowValue();
  }
}

void layout_FieldPicker::MoveToField(int field) {
  GetField();
  SelectField(field);
}

void layout_FieldPicker::OnTextChanged(wxCommandEvent&) {
  if (showing_) return;
  // Only text that parses to a different value is taken; other text sends nothing.
  if (TakeText(text_->GetValue())) SendChanged();
}

void layout_FieldPicker::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  // Keys with Ctrl or Alt skip the arrows and typing and go straight to OnSpecialKey, e.g.
  // Alt+Down for the calendar.
  if (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT) {
    switch (key) {
      case WXK_UP:
      case WXK_NUMPAD_UP:
      case WXK_DOWN:
      case WXK_NUMPAD_DOWN:
        // Shift with Up or Down has no character, so it falls through to OnSpecialKey.
        if (modifiers == wxMOD_NONE) {
          StepSelectedField(key == WXK_UP || key == WXK_NUMPAD_UP ? +1 : -1);
          return;
        }
        break;
      case WXK_LEFT:
      case WXK_NUMPAD_LEFT:
        MoveToField(GetField() - 1);
        return;
      case WXK_RIGHT:
      case WXK_NUMPAD_RIGHT:
        MoveToField(GetField() + 1);
        return;
      case WXK_HOME:
      case WXK_NUMPAD_HOME:
        MoveToField(0);
        return;
      case WXK_END:
      case WXK_NUMPAD_END:
        MoveToField(picker_fields::kFieldCount - 1);
        return;
      default:
        break;
    }
    // A read-only text makes no character events: typing is taken here.
    wxChar c = event.GetUnicodeKey();
    // Keypad digits become characters, e.g. WXK_NUMPAD7 becomes '7'.
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) c = static_cast<wxChar>('0' + (key - WXK_NUMPAD0));
    // Control characters and keys without one, such as Tab, go on to OnSpecialKey and then the
    // default handling.
    if (c != WXK_NONE && c >= ' ') {
      TypeChar(c);
      return;
    }
  }
  if (OnSpecialKey(event)) return;
  event.Skip();
}

void layout_FieldPicker::TypeChar(wxChar c) {
  const int field = GetField();
  if (c >= '0' && c <= '9') {
    bool changed = false;
    const picker_fields::Typed typed = TypeDigit(field, static_cast<int>(c - '0'), &changed);
    // A refused digit leaves value and field as they are.
    if (typed == picker_fields::Typed::kRefused) {
      wxBell();
      return;
    }
    const int next =
        typed == picker_fields::Typed::kFull ? std::min(field + 1, picker_fields::kFieldCount - 1) : field;
    if (changed) {
      ValueChangedByUser(next);
    } else {
      // A digit that leaves the value unchanged still shows the typed state and moves the mark
      // when the field is full.
      field_ = next;
      ShowValue();
    }
    return;
  }
  // A separator ends a field being typed, as if it were full.
  if ((wxIspunct(c) || c == ' ') && EndTyping()) {
    field_ = std::min(field + 1, picker_fields::kFieldCount - 1);
    MarkField();
    return;
  }
  // Letters and any other character ring the bell.
  wxBell();
}

void layout_FieldPicker::OnTextEnter(wxCommandEvent&) {
  // Enter ends typing and reshows the value, marking the field again.
  EndTyping();
  ShowValue();
}

void layout_FieldPicker::OnTextFocus(wxFocusEvent& event) {
  // The text drops its selection when it loses the focus: the field again.
  MarkField();
  // The marking is repeated after the text's own focus handling has run, and only if the text
  // still has the focus.
  CallAfter([this] {
    if (text_->HasFocus()) MarkField();
  });
  event.Skip();
}

void layout_FieldPicker::OnTextFocusLost(wxFocusEvent& event) {
  // Leaving the field ends any typing, so digits typed later start afresh.
  EndTyping();
  ShowValue();
  event.Skip();
}

void layout_FieldPicker::OnTextMouseDown(wxMouseEvent& event) {
  // Not passed on: the text would put its caret there and start a selection.
  if (!IsEnabled()) return;
  long at = 0;
  // at is the character under the pointer.
  const wxTextCtrlHitTestResult hit = text_->HitTest(event.GetPosition(), &at);
  if (!text_->HasFocus()) text_->SetFocus();
  // A press the text cannot place keeps the current field.
  if (hit == wxTE_HT_UNKNOWN) {
    MarkField();
    return;
  }
  SelectField(layout_.fieldAt(text_->GetValue(), at));
}

// ---------------------------------------------------------------------------

namespace {

// Every month on a two-digit day of a four-digit year.
std::vector<wxString> DateSamples() {
  std::vector<wxString> samples;
  // Day 28 exists in every month, and 2000 gives the four-digit year, so only the month's name
  // changes the width.
  for (int month = 1; month <= 12; ++month) samples.push_back(picker_fields::FormatDate({2000, month, 28}));
  return samples;
}

int NativeTextWidth(GtkWidget* widget, const wxString& text) {
  // Pango measures with the widget's own font, as GTK will draw the calendar.
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, text.utf8_str());
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  return width;
}

// GTK makes a day's column of its calendar exactly as wide as the widest day
// number or weekday name (the C library's names, as GTK takes them), so the
// widest names touch their neighbours ("WedThu", "RabKha"), and with the
// one-ideograph Chinese names two-digit days run together. The columns get
// padding enough for a blank either side of a day and a blank between names.
void SpaceCalendarDays(wxCalendarCtrl* calendar) {
  auto* widget = static_cast<GtkWidget*>(calendar->GetHandle());
  // Only a native GTK calendar gets the padding; anything else is left as it is.
  if (widget == nullptr || !GTK_IS_CALENDAR(widget)) return;
  int day = 0;
  // Two-digit days only, 10 to 31: the widest day number has two digits.
  for (int d = 10; d <= 31; ++d) day = std::max(day, NativeTextWidth(widget, wxString::Format("%d", d)));
  int name = 0;
  for (int wd = 0; wd < 7; ++wd) {
    const wxString text = wxDateTime::GetWeekDayName(static_cast<wxDateTime::WeekDay>(wd), wxDateTime::Name_Abbr);
    name = std::max(name, NativeTextWidth(widget, text));
  }
  const int widest = std::max(day, name);
  const int blank = NativeTextWidth(widget, " ");
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_save(context);
  gtk_style_context_add_class(context, "day-number");
  GtkBorder padding{};
  gtk_style_context_get_padding(context, gtk_style_context_get_state(context), &padding);
  gtk_style_context_restore(context);
  // Room needed less room given, e.g. day 16, name 20, blank 4 and padding 1 and 1 need 24 and
  // have 22, so missing is 2.
  const int missing = std::max(day + 2 * blank, name + blank) - (widest + padding.left + padding.right);
  if (missing <= 0) return;
  // An odd missing gives the extra pixel to the right, e.g. 3 adds 1 on the left and 2 on the
  // right.
  const std::string css = "calendar.day-number { padding-left: " + std::to_string(padding.left + missing / 2) +
                          "px; padding-right: " + std::to_string(padding.right + missing - missing / 2) + "px; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  // The provider is added to this calendar's context only, so other calendars keep their look; the
  // context holds its own reference.
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

layout_DatePicker::layout_DatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& value, const wxPoint& pos,
                                     const wxString& name)
    : layout_FieldPicker(parent, id, pos, name, layout_PickerButton::kDropDown, DateSamples(),
                         {picker_fields::DateFieldAt, picker_fields::DateFieldRange}),
      date_(DateOf(UsableDate(value) ? value : wxDateTime::Today())) {
  ShowValue();
}

wxDateTime layout_DatePicker::GetValue() const {
  // The month goes back to wxDateTime's count from 0.
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date_.day),
                    static_cast<wxDateTime::Month>(date_.month - 1), date_.year);
}

void layout_DatePicker::SetValue(const wxDateTime& value) {
  // An unusable value is dropped silently, with no event.
  if (!UsableDate(value)) return;
  date_ = DateOf(value);
  // Pending digits are dropped so the next digit starts a new field.
  typing_ = {};
  ShowValue();
  // SetValue sends no event; it only keeps an open calendar in step.
  if (calendar_ != nullptr) calendar_->SetDate(GetValue());
}

wxString layout_DatePicker::ValueText() const { return picker_fields::FormatDate(date_); }

bool layout_DatePicker::TakeText(const wxString& text) {
  const std::optional<Date> date = picker_fields::ParseDate(text);
  // Unparseable text or the same date sends nothing.
  if (!date || *date == date_) return false;
  date_ = *date;
  typing_ = {};
  return true;
}

bool layout_DatePicker::StepField(int field, int delta) {
  const Date stepped = picker_fields::StepDate(date_, field, delta);
  if (stepped == date_) return false;
  date_ = stepped;
  return true;
}

picker_fields::Typed layout_DatePicker::TypeDigit(int field, int digit, bool* changed) {
  const Date before = date_;
  const picker_fields::Typed typed = picker_fields::TypeDateDigit(date_, typing_, field, digit);
  *changed = date_ != before;
  return typed;
}

bool layout_DatePicker::EndTyping() {
  const bool typed = typing_.digits > 0;
  typing_ = {};
  return typed;
}

void layout_DatePicker::SendChanged() {
  // The calendar is updated before listeners run.
  if (calendar_ != nullptr) calendar_->SetDate(GetValue());
  wxDateEvent event(this, GetValue(), wxEVT_DATE_CHANGED);
  GetEventHandler()->ProcessEvent(event);
}

void layout_DatePicker::OnButton(int) {
  // The button toggles the calendar.
  if (IsCalendarShown()) {
    CloseCalendar();
  } else {
    OpenCalendar();
  }
}

bool layout_DatePicker::OnSpecialKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // F4, or Alt with Up or Down, opens the calendar.
  if (key == WXK_F4 || ((key == WXK_DOWN || key == WXK_UP) && event.GetModifiers() == wxMOD_ALT)) {
    OpenCalendar();
    return true;
  }
  return false;
}

void layout_DatePicker::BuildCalendar() {
  // Built once and kept; later openings reuse it.
  popup_ = new wxPopupTransientWindow(this, wxBORDER_SIMPLE);
  calendar_ = new wxCalendarCtrl(popup_, wxID_ANY, GetValue(), wxPoint(0, 0), wxDefaultSize,
                                 wxCAL_SHOW_HOLIDAYS);
  SpaceCalendarDays(calendar_);
  // Measured when it was created, before the padding.
  calendar_->InvalidateBestSize();
  calendar_->SetSize(calendar_->GetBestSize());
  popup_->SetClientSize(calendar_->GetSize());
  // Every day selected is taken. The native calendar keeps its mouse
  // events to itself, so a selection that neither turned the page nor came
  // from a key counts as a click on a day and closes the calendar; so do a
  // double click and Enter. Escape just closes it.
  calendar_->Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent&) {
    TakeCalendarDate();
    // keyPressed_ is read now, while a key's flag is still set; pageTurned_ is read later, after
    // the page change event has arrived.
    const bool byKey = keyPressed_;
    CallAfter([this, byKey] {
      // The page turn is told after the selection it brings.
      const bool clicked = !byKey && !pageTurned_;
      // Cleared so a later selection is not taken for a page turn.
      pageTurned_ = false;
      if (clicked) CloseCalendar();
    });
  });
  calendar_->Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) {
    TakeCalendarDate();
    CloseCalendar();
  });
  calendar_->Bind(wxEVT_CALENDAR_PAGE_CHANGED, [this](wxCalendarEvent&) { pageTurned_ = true; });
  calendar_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        // The calendar selects the day it marks, then it closes.
        event.Skip();
        CallAfter([this] {
          TakeCalendarDate();
          CloseCalendar();
        });
        break;
      case WXK_ESCAPE:
        CloseCalendar();
        break;
      default:
        // A selection the key brings comes before this is cleared.
        keyPressed_ = true;
        CallAfter([this] { keyPressed_ = false; });
        event.Skip();
    }
  });
}

void layout_DatePicker::OpenCalendar() {
  // A disabled picker opens nothing.
  if (!IsEnabled()) return;
  if (popup_ == nullptr) BuildCalendar();
  // The calendar shows the picker's date, which may have changed since it last closed.
  calendar_->SetDate(GetValue());
  // The popup is placed against the picker, taking its height into account so the calendar opens
  // under it or above it.
  popup_->Position(GetScreenPosition(), wxSize(0, GetSize().y));
  popup_->Popup(calendar_);
}

void layout_DatePicker::CloseCalendar() {
  if (IsCalendarShown()) popup_->Dismiss();
  // The focus returns to the text after each closing, even when the calendar was not shown.
  GetText()->SetFocus();
}

bool layout_DatePicker::IsCalendarShown() const { return popup_ != nullptr && popup_->IsShown(); }

void layout_DatePicker::TakeCalendarDate() {
  const wxDateTime picked = calendar_->GetDate();
  // An unusable date or the one already held changes nothing.
  if (!UsableDate(picked) || DateOf(picked) == date_) return;
  date_ = DateOf(picked);
  typing_ = {};
  ShowValue();
  // The event is sent here and not through SendChanged, as the calendar already shows this date.
  wxDateEvent event(this, GetValue(), wxEVT_DATE_CHANGED);
  GetEventHandler()->ProcessEvent(event);
}

// ---------------------------------------------------------------------------

layout_TimePicker::layout_TimePicker(wxWindow* parent, wxWindowID id, const wxDateTime& value, const wxPoint& pos,
                                     const wxString& name)
    : layout_FieldPicker(parent, id, pos, name, layout_PickerButton::kUpDown,
                         {picker_fields::FormatTime({20, 00, 00}), picker_fields::FormatTime({8, 88, 88})},
                         {picker_fields::TimeFieldAt, picker_fields::TimeFieldRange}) {
  // An invalid value starts the picker at the current time.
  const wxDateTime v = value.IsValid() ? value : wxDateTime::Now();
  time_ = {v.GetHour(), v.GetMinute(), v.GetSecond()};
  ShowValue();
}

bool layout_TimePicker::GetTime(int* hour, int* minute, int* second) const {
  if (hour != nullptr) *hour = time_.hour;
  if (minute != nullptr) *minute = time_.minute;
  if (second != nullptr) *second = time_.second;
  // Always true: the fields always hold a time.
  return true;
}

bool layout_TimePicker::SetTime(int hour, int minute, int second) {
  // Out-of-range parts are refused and nothing changes.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  time_ = {hour, minute, second};
  typing_ = {};
  ShowValue();
  return true;
}

wxDateTime layout_TimePicker::GetValue() const {
  // The date part is today; only the hour, minute and second come from the picker.
  wxDateTime value = wxDateTime::Today();
  value.SetHour(static_cast<wxDateTime::wxDateTime_t>(time_.hour));
  value.SetMinute(static_cast<wxDateTime::wxDateTime_t>(time_.minute));
  value.SetSecond(static_cast<wxDateTime::wxDateTime_t>(time_.second));
  return value;
}

wxString layout_TimePicker::ValueText() const { return picker_fields::FormatTime(time_); }

bool layout_TimePicker::TakeText(const wxString& text) {
  const std::optional<Time> time = picker_fields::ParseTime(text);
  if (!time || *time == time_) return false;
  time_ = *time;
  typing_ = {};
  return true;
}

bool layout_TimePicker::StepField(int field, int delta) {
  const Time stepped = picker_fields::StepTime(time_, field, delta);
  if (stepped == time_) return false;
  time_ = stepped;
  return true;
}

picker_fields::Typed layout_TimePicker::TypeDigit(int field, int digit, bool* changed) {
  const Time before = time_;
  const picker_fields::Typed typed = picker_fields::TypeTimeDigit(time_, typing_, field, digit);
  *changed = time_ != before;
  return typed;
}

bool layout_TimePicker::EndTyping() {
  const bool typed = typing_.digits > 0;
  typing_ = {};
  return typed;
}

void layout_TimePicker::SendChanged() {
  // Time events go straight to listeners; there is no calendar to update.
  wxDateEvent event(this, GetValue(), wxEVT_TIME_CHANGED);
  GetEventHandler()->ProcessEvent(event);
}

void layout_TimePicker::OnButton(int part) {
  // The field selected before the click, whatever the focus does to the text.
  const int field = GetField();
  if (!GetText()->HasFocus()) GetText()->SetFocus();
  // The part is the step: +1 from the upper half, -1 from the lower.
  StepAndShow(field, part);
}
