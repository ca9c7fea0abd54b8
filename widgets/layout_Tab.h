// One of the main window's tabs: normal, hover and pressed pictures and a
// caption; a click hands the tab's page id to the owner. While selected the
// tab ignores the mouse.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <functional>

#include "widgets/widget_state.h"

class layout_Tab : public wxPanel {
 public:
  // onClick receives the address of a copy of the tab's page id.
  layout_Tab(wxWindow* parent, const wxBitmap& normal, const wxBitmap& hover,
             const wxBitmap& pressed, const wxSize& size, int pageId, const wxString& caption,
             int captionRight, int captionCentre, const wxColour& captionColour,
             std::function<void(int* pageId)> onClick);
  ~layout_Tab() override;

  // Written by the owner, which refreshes the tab afterwards.
  void SetSelected(bool selected) { selected_ = selected ? 1 : 0; }
  bool IsSelected() const { return selected_ != 0; }
  void SetState(int state) { state_ = state; }
  int GetState() const { return state_; }
  void SetPageId(int pageId) { pageId_ = pageId; }
  int GetPageId() const { return pageId_; }

  const wxString& GetCaption() const { return caption_; }
  // The caption as drawn: one that would come closer than 4 px to the
  // tab's left edge goes onto two lines after its slash or blank.
  const wxString& GetShownCaption() const { return shownCaption_; }

  void OnEraseBackground(wxEraseEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);

 private:
  wxString FitCaption(const wxString& caption) const;

  int state_ = kWidgetNormal;
  [[maybe_unused]] wxWindow* owner_;
  wxBitmap normal_;
  wxBitmap hover_;
  wxBitmap pressed_;
  wxString caption_;
  wxString shownCaption_;
  int captionRight_;
  int captionCentre_;
  wxColour captionColour_;
  std::function<void(int* pageId)> onClick_;
  unsigned selected_ = 0;
  int pageId_;

  wxDECLARE_EVENT_TABLE();
};
