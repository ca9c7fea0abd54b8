#include "pages/layout_Page.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include "pages/page_manager.h"
#include "platform/gui/native_focus.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

layout_Page::layout_Page(layout_Status* status, const std::array<wxString, 2>& texts,
                         layout_SyncButton* syncButton, const wxString& caption, layout_Tab* tab,
                         layout_ScolledPanel* panel)
    : status_(status), texts_(texts), syncButton_(syncButton), caption_(caption), tab_(tab), panel_(panel) {}

layout_Page::layout_Page(const PageManager& m, std::uint16_t id)
    : layout_Page(m.status, {m.SyncTextsOf(id).syncedText, m.SyncTextsOf(id).notSyncedText},
                  m.syncButton, m.SyncTextsOf(id).syncCaption, m.TabOf(id), m.CreatePagePanel(id)) {}

layout_Page::~layout_Page() = default;

void layout_Page::Activate() {
  if (panel_ != nullptr) {
    switch (state_) {
      case kPageDisconnected:
      case kPageNoCard:
        if (panel_->IsEnabled()) panel_->Disable();
        break;
      case kPageConnected:
      case kPageSynced:
      case kPageNotSynced:
        if (!panel_->IsEnabled()) panel_->Enable();
        break;
      default:
        break;
    }
  }
  if (syncButton_ != nullptr) {
    syncButton_->SetCaption(caption_);
    syncButton_->Refresh();
  }
  if (panel_ != nullptr) panel_->Show();
}

void layout_Page::Deactivate() {
  if (panel_ != nullptr) panel_->Hide();
}

bool layout_Page::HasFocusInside() const {
  if (panel_ == nullptr) return false;
  // Pop-ups are top-level windows; their parent is the control that opened
  // them, so the walk goes on past them.
  for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent()) {
    if (w == panel_) return true;
  }
  return false;
}

bool layout_Page::KeepsFocus() const {
  if (HasFocusInside()) return true;
  // The main window asks at every repaint; that must not take the focus
  // from a dialog over it, nor, while another program is active, move what
  // its window gets back.
  wxWindow* frame = panel_ != nullptr ? wxGetTopLevelParent(panel_) : nullptr;
  if (wxWindow* focus = wxWindow::FindFocus()) return frame != nullptr && wxGetTopLevelParent(focus) != frame;
  // The toolkit knows of no focus, yet GTK's may be on a part of a control
  // of the page (as between a combo box's text and its button).
  if (native_focus::IsWithin(panel_)) return true;
  auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
  return top != nullptr && !top->IsActive();
}

void layout_Page::SetDefaultFocus() {
  if (KeepsFocus()) return;
  if (tab_ != nullptr) tab_->SetFocus();
}

void layout_Page::UpdateDependents() {}

void layout_Page::SetState(std::int32_t state) {
  state_ = state;
  if (status_ == nullptr) return;
  status_->SetState(state);
  // States 3 and 4 show the page's own texts; the widget's own texts cover the
  // others (and give an empty text for values no page uses).
  if (state == kPageSynced || state == kPageNotSynced) {
    status_->SetCurrentText(texts_[static_cast<std::size_t>(state - kPageSynced)]);
  } else {
    status_->SetCurrentText(status_->GetText(state));
  }
  status_->Refresh();
}

void layout_Page::Sync() {}
