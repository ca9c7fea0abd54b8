// A borderless image button with a caption: normal, hover and pressed
// pictures; a click sends a command event of the type its creator chose.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/string.h>

#include "widgets/control_ids.h"
#include "widgets/widget_state.h"

class layout_ImgButton : public wxPanel {
 public:
  // The command id of every image button's click event.
  static constexpr int kCommandId = ID_IMAGE_BUTTON;

  layout_ImgButton(wxWindow* parent, const wxBitmap& normal, const wxBitmap& hover,
                   const wxBitmap& pressed, const wxPoint& pos, const wxSize& size,
                   const wxString& caption, int captionX, int captionY, wxEventType eventType);
  ~layout_ImgButton() override;

  int GetState() const { return state_; }
  const wxString& GetCaption() const { return caption_; }
  wxEventType GetClickEventType() const { return eventType_; }

  void OnEraseBackground(wxEraseEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);

 private:
  int state_ = kWidgetNormal;
  wxBitmap normal_;
  wxBitmap hover_;
  wxBitmap pressed_;
  wxString caption_;
  wxPoint captionPos_;
  int commandId_ = kCommandId;
  wxEventType eventType_;

  wxDECLARE_EVENT_TABLE();
};
