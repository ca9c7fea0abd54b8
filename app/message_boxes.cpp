#include "app/message_boxes.h"

#include <wx/intl.h>
#include <wx/translation.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// The toolkit picks a box's parent when the box is made and refuses one that
// is not on screen yet, and the set is built while the main window is still
// hidden: the parent is looked up when the box is shown instead, so the box is
// transient for its window (GTK wants that). The box is no child of its
// parent, so it keeps no parent pointer between showings: a window destroyed
// before the set is never touched again.
class ParentedMessageBox : public wxMessageDialog {
 public:
  ParentedMessageBox(wxWindow* parent, const wxString& message, const wxString& caption, long style)
      : wxMessageDialog(parent, message, caption, style), intended_parent_(parent) {
    m_parent = nullptr;
  }

  int ShowModal() override {
    m_parent = GetParentForModalDialog(intended_parent_, GetMessageDialogStyle());
    const int result = wxMessageDialog::ShowModal();
    m_parent = nullptr;
    return result;
  }

 private:
  wxWindowRef intended_parent_;  // null once that window is gone
};

}  // namespace

MessageBoxSet::MessageBoxSet(wxLocale* locale, wxWindow* parent) : locale_(locale) {
  for (std::size_t i = 0; i < kMessageTable.size(); ++i) {
    const MessageRecord& row = kMessageTable[i];
    boxes_[i] = std::make_unique<ParentedMessageBox>(parent, wxGetTranslation(row.message),
                                                  wxGetTranslation(row.caption), row.style);
  }
  write_failed_ = std::make_unique<ParentedMessageBox>(parent, wxGetTranslation(kWriteFailedMessage.message),
                                                       wxGetTranslation(kWriteFailedMessage.caption),
                                                       kWriteFailedMessage.style);
  schedule_not_kept_ = std::make_unique<ParentedMessageBox>(
      parent, wxGetTranslation(kScheduleNotKeptMessage.message), wxGetTranslation(kScheduleNotKeptMessage.caption),
      kScheduleNotKeptMessage.style);
}

MessageBoxSet::~MessageBoxSet() = default;

wxMessageDialog* MessageBoxSet::box(int index) const {
  if (index < 0 || index >= static_cast<int>(boxes_.size())) return nullptr;
  return boxes_[static_cast<std::size_t>(index)].get();
}
