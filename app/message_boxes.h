// The five fixed message boxes of the program, built once from kMessageTable
// with the texts of the current catalog and shown modally by their users.
#pragma once

#include <array>
#include <memory>

#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "device/model_table.h"
#include "pages/page_services.h"

class wxLocale;
class wxWindow;

// Shown when the recorder did not take a write of a sync; the page keeps the
// user's choices.
inline constexpr MessageRecord kWriteFailedMessage{
    wxTRANSLATE("Warning!!"),
    wxTRANSLATE("The DVR could not be written.\nYour changes may not have been saved.\nPlease check the DVR "
                "and sync again."),
    kMessageStyleWarning};

// Shown when the user confirms the schedule editor after a read of the
// recorder replaced the schedule with one the edit no longer fits.
inline constexpr MessageRecord kScheduleNotKeptMessage{
    wxTRANSLATE("Warning!!"),
    wxTRANSLATE("The DVR's schedule changed while the schedule editor was open.\nYour schedule changes were "
                "not kept."),
    kMessageStyleWarning};

class MessageBoxSet final : public PageMessageBoxes {
 public:
  // Builds box i from row i of kMessageTable. The locale is only kept for the
  // set's owner. Build the set after the catalog is loaded.
  MessageBoxSet(wxLocale* locale, wxWindow* parent);
  // Deletes the five boxes (the parent may be gone already).
  ~MessageBoxSet();
  MessageBoxSet(const MessageBoxSet&) = delete;
  MessageBoxSet& operator=(const MessageBoxSet&) = delete;

  // Box i (kBoxNoCard to kBoxChooseProfile); null for any other index.
  wxMessageDialog* box(int index) const override;
  // The box of kWriteFailedMessage.
  wxMessageDialog* write_failed_box() const { return write_failed_.get(); }
  // The box of kScheduleNotKeptMessage.
  wxMessageDialog* schedule_not_kept_box() const { return schedule_not_kept_.get(); }
  wxLocale* locale() const { return locale_; }

 private:
  wxLocale* locale_;
  std::array<std::unique_ptr<wxMessageDialog>, kMessageBoxCount> boxes_;
  std::unique_ptr<wxMessageDialog> write_failed_;
  std::unique_ptr<wxMessageDialog> schedule_not_kept_;
};
