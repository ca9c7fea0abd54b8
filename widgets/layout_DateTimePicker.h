// The Date Time page's two pickers: a text field with a button beside it.
// The date picker shows "dd MMM, yyyy" and drops a calendar down from its
// button; the time picker shows "HH:mm:ss" and steps a field with its up and
// down arrows. Both are edited field by field, as a date-time picker is: a
// click selects the field under it, Left and Right (Home and End) move to
// the field beside (the first, the last), Up and Down step the field, and
// digits typed replace the field's value and move on to the next field once
// it is full (a separator typed ends the field early). Every key either
// changes the value at once or is refused at once; the text takes no other
// editing. A change by the user sends wxEVT_DATE_CHANGED (date) or
// wxEVT_TIME_CHANGED (time) with the picker's id; setting a value sends
// nothing.
//
// The button is drawn here (no theme icons), and the calendar is built the
// first time it drops down: neither costs anything at start-up. The calendar's
// pop-up is a child of the picker, so a focus inside it is inside the page.
#pragma once

#include <wx/calctrl.h>  // wxCalendarCtrl names the port's class: no forward declaration
#include <wx/datetime.h>
#include <wx/panel.h>

#include <functional>
#include <vector>

#include "widgets/picker_fields.h"

class wxPopupTransientWindow;
class wxTextCtrl;

// The button beside a picker's text: one drop-down arrow, or an up and a
// down arrow. It takes no focus; a click reports +1 (up half of an up-down
// button) or -1 (the rest).
class layout_PickerButton : public wxWindow {
 public:
  enum Kind { kDropDown, kUpDown };
  layout_PickerButton(wxWindow* parent, Kind kind, const wxSize& size, std::function<void(int)> onClick);

  bool AcceptsFocus() const override { return false; }
  // Which part a press at this point of the button is.
  int PartAt(const wxPoint& point) const;
  // The part held down, 0 for none.
  int GetPressed() const { return pressed_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  Kind kind_;
  std::function<void(int)> onClick_;
  int pressed_ = 0;
};

// What both pickers share: the text, the button, the fields and their keys.
class layout_FieldPicker : public wxPanel {
 public:
  wxTextCtrl* GetText() const { return text_; }
  layout_PickerButton* GetButton() const { return button_; }

  // Up (+1) or Down (-1) on the selected field, as the keys do.
  void StepSelectedField(int delta);
  // The field the caret is in.
  int FieldAtCaret() const;
  // The field the keys go to (0 to 2), selected in the text. A caret put
  // elsewhere in the text since chooses the field it is in.
  int GetField();
  // Selects a field, as a click on it does.
  void SelectField(int field);

 protected:
  // Where the fields of a text lie.
  struct FieldLayout {
    int (*fieldAt)(const wxString& text, long caret);
    picker_fields::Range (*fieldRange)(const wxString& text, int field);
  };
  // Wide enough for the widest of the sample texts.
  layout_FieldPicker(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxString& name,
                     layout_PickerButton::Kind kind, const std::vector<wxString>& sampleTexts,
                     FieldLayout layout);

  // Shows the value as text (no event), the selected field selected.
  void ShowValue();
  // Steps that field; the stepped field is selected.
  void StepAndShow(int field, int delta);
  // The field's value changed by the user: shown and announced.
  void ValueChangedByUser(int selectField);

  virtual wxString ValueText() const = 0;
  // Takes the text when it is a whole date or time; true when the value changed.
  virtual bool TakeText(const wxString& text) = 0;
  // True when the value changed.
  virtual bool StepField(int field, int delta) = 0;
  // A digit typed into the field; *changed tells whether the value changed.
  virtual picker_fields::Typed TypeDigit(int field, int digit, bool* changed) = 0;
  // The digits typed so far count as a whole field; true when there were any.
  virtual bool EndTyping() = 0;
  virtual void SendChanged() = 0;
  virtual void OnButton(int part) = 0;
  // Keys the text does not handle itself; true when used.
  virtual bool OnSpecialKey(const wxKeyEvent& event) { return false; }

 private:
  void OnTextChanged(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  // A character typed: a digit, a separator or one refused.
  void TypeChar(wxChar c);
  void OnTextEnter(wxCommandEvent& event);
  void OnTextFocus(wxFocusEvent& event);
  void OnTextFocusLost(wxFocusEvent& event);
  void OnTextMouseDown(wxMouseEvent& event);
  void MoveToField(int field);
  void MarkField();

  FieldLayout layout_;
  wxTextCtrl* text_ = nullptr;
  layout_PickerButton* button_ = nullptr;
  bool showing_ = false;  // the text is being set from the value
  int field_ = 0;
  // The selection last put on the text for the field; one that differs was
  // made by other means.
  long markedFrom_ = -1;
  long markedTo_ = -1;
};

class layout_DatePicker : public layout_FieldPicker {
 public:
  layout_DatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& value, const wxPoint& pos,
                    const wxString& name = "datectrl");

  // The date (time of day 00:00:00).
  wxDateTime GetValue() const;
  // An invalid date or one outside years 1000 to 9999 is ignored.
  void SetValue(const wxDateTime& value);

  // Drops the calendar down (built the first time) / closes it.
  void OpenCalendar();
  void CloseCalendar();
  bool IsCalendarShown() const;
  // Null until the calendar first dropped down.
  wxCalendarCtrl* GetCalendar() const { return calendar_; }
  wxPopupTransientWindow* GetCalendarPopup() const { return popup_; }

 protected:
  wxString ValueText() const override;
  bool TakeText(const wxString& text) override;
  bool StepField(int field, int delta) override;
  picker_fields::Typed TypeDigit(int field, int digit, bool* changed) override;
  bool EndTyping() override;
  void SendChanged() override;
  void OnButton(int part) override;
  bool OnSpecialKey(const wxKeyEvent& event) override;

 private:
  void BuildCalendar();
  void TakeCalendarDate();

  picker_fields::Date date_;
  picker_fields::DateTyping typing_;
  // Since the calendar's last selection: its month changed, a key was pressed.
  bool pageTurned_ = false;
  bool keyPressed_ = false;
  wxPopupTransientWindow* popup_ = nullptr;
  wxCalendarCtrl* calendar_ = nullptr;
};

class layout_TimePicker : public layout_FieldPicker {
 public:
  layout_TimePicker(wxWindow* parent, wxWindowID id, const wxDateTime& value, const wxPoint& pos,
                    const wxString& name = "datectrl");

  bool GetTime(int* hour, int* minute, int* second) const;
  // Values outside the clock's ranges are ignored.
  bool SetTime(int hour, int minute, int second);
  // Today at the time shown.
  wxDateTime GetValue() const;

 protected:
  wxString ValueText() const override;
  bool TakeText(const wxString& text) override;
  bool StepField(int field, int delta) override;
  picker_fields::Typed TypeDigit(int field, int digit, bool* changed) override;
  bool EndTyping() override;
  void SendChanged() override;
  void OnButton(int part) override;

 private:
  picker_fields::Time time_;
  picker_fields::TimeTyping typing_;
};
