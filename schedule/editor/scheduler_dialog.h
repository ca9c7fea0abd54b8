// The modal dialog in which the user plans the connected recorder's week:
// OK and Cancel image buttons above the week grid and its surroundings. The
// grid edits a copy; only OK copies it back into the caller's schedule.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>

#include <memory>

#include "schedule/schedule_data.h"

class Table;
class wxLocale;

// Sent by the dialog's OK and Cancel image buttons.
extern const wxEventType EVT_SCHEDULER_OK;
extern const wxEventType EVT_SCHEDULER_CANCEL;

class SchedulerDialog : public wxDialog {
 public:
  // `data` holds the caller's schedule, which must exist. The caller may
  // replace or drop that schedule while the dialog is open (a recorder read
  // or removal); OK then writes the edit into the schedule found there when
  // it has the same type and length, and otherwise writes nothing, ends as
  // cancelled and EditDropped() tells.
  SchedulerDialog(wxLocale* locale, wxWindow* parent, const wxString& title,
                  std::unique_ptr<ScheduleData>* data);
  ~SchedulerDialog() override;

  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  // Ends the dialog with wxID_CANCEL as if the user had closed it: an open
  // task warning and task dialog close first, innermost first, without
  // blocking; the dialog itself ends once they have returned.
  void CloseAsCancelled();

  Table* GetTable() const { return table; }
  // OK was chosen, but the schedule had gone or changed its type meanwhile.
  bool EditDropped() const { return editDropped_; }

 private:
  Table* table = nullptr;
  ScheduleData* target = nullptr;
  std::unique_ptr<ScheduleData>* source_ = nullptr;
  bool editDropped_ = false;
  [[maybe_unused]] wxLocale* locale = nullptr;

  wxDECLARE_EVENT_TABLE();
};
