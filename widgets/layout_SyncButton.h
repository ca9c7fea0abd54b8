// The sync button of the status row. Its width follows its caption: every
// repaint fits it to caption x + caption width + 15 by 38 and then asks the
// owner to lay the status row out again.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <functional>

#include "widgets/widget_state.h"

class layout_SyncButton : public wxPanel {
 public:
  static constexpr int kHeight = 38;
  static constexpr int kRightMargin = 15;

  // parent is the owner; onClick and onResize are bound to it.
  layout_SyncButton(wxWindow* parent, const wxBitmap& normal, const wxBitmap& hover,
                    const wxBitmap& pressed, const wxString& caption, const wxColour& captionColour,
                    int captionX, int captionY, std::function<void()> onClick,
                    std::function<void()> onResize, int fontSize);
  ~layout_SyncButton() override;

  // Stores the caption; the size follows at the next repaint (call Refresh).
  void SetCaption(const wxString& caption) { caption_ = caption; }
  const wxString& GetCaption() const { return caption_; }

  int GetState() const { return state_; }

  // The size the current caption asks for (what the next repaint sets).
  wxSize ComputeFittedSize() const;

  // The caption's font: default GUI font at the font size, underlined, bold.
  wxFont CaptionFont() const;

  void OnEraseBackground(wxEraseEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);

 private:
  int state_ = kWidgetNormal;
  [[maybe_unused]] wxWindow* owner_;
  wxBitmap normal_;
  wxBitmap hover_;
  wxBitmap pressed_;
  int height_ = kHeight;
  wxString caption_;
  wxColour captionColour_;
  wxPoint captionPos_;
  std::function<void()> onClick_;
  std::function<void()> onResize_;
  int fontSize_;

  wxDECLARE_EVENT_TABLE();
};
