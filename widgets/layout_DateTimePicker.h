// The Date Time page's two pickers: a text field with a button beside it.
// The date picker shows "dd MMM, yyyy" and drops a calendar down from its
// button; the time picker shows "HH:mm:ss" and steps a field with its up and
// down arrows. In both, typing works, Up and Down step the field under the
// caret, and a text that is no date or time is not taken (the field shows
// the value again when it loses the focus or on Enter). A change by the user
// sends wxEVT_DATE_CHANGED (date) or wxEVT_TIME_CHANGED (time) with the
// picker's id; setting a value sends nothing.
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

// What both pickers share: the text, the button, typing, Up and Down.
class layout_FieldPicker : public wxPanel {
 public:
  wxTextCtrl* GetText() const { return text_; }
  layout_PickerButton* GetButton() const { return button_; }

  // Up (+1) or Down (-1) on the field under the caret, as the keys do.
  void StepFieldAtCaret(int delta);
  // The field the caret is in.
  int FieldAtCaret() const;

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

  // Shows the value as text (no event).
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
  virtual void SendChanged() = 0;
  virtual void OnButton(int part) = 0;
  // Keys the text does not handle itself; true when used.
  virtual bool OnSpecialKey(const wxKeyEvent& event) { return false; }

 private:
  void OnTextChanged(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnTextEnter(wxCommandEvent& event);
  void OnTextFocusLost(wxFocusEvent& event);

  FieldLayout layout_;
  wxTextCtrl* text_ = nullptr;
  layout_PickerButton* button_ = nullptr;
  bool showing_ = false;  // the text is being set from the value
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
  void SendChanged() override;
  void OnButton(int part) override;
  bool OnSpecialKey(const wxKeyEvent& event) override;

 private:
  void BuildCalendar();
  void TakeCalendarDate();

  picker_fields::Date date_;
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
  void SendChanged() override;
  void OnButton(int part) override;

 private:
  picker_fields::Time time_;
};
