/*
 * An image button whose width follows its caption, painted entirely in the erase-background
 * handler. Each repaint recomputes the fitted size from the caption font and text, pins the
 * minimum and maximum size to it, draws the picture for the mouse state and the caption, then
 * calls onResize so the owner can lay the row out again. The enter, leave and down handlers set
 * state_ through widget_paint and refresh; a release resets state_ and fires onClick only when it
 * happens inside.
 */
#include "widgets/layout_SyncButton.h"

#include <wx/settings.h>

#include <utility>

#include "platform/gui/native_focus.h"
#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(layout_SyncButton, wxPanel)
  EVT_ERASE_BACKGROUND(layout_SyncButton::OnEraseBackground)
  EVT_LEAVE_WINDOW(layout_SyncButton::OnLeaveWindow)
  EVT_ENTER_WINDOW(layout_SyncButton::OnEnterWindow)
  EVT_LEFT_UP(layout_SyncButton::OnLeftUp)
  EVT_LEFT_DOWN(layout_SyncButton::OnLeftDown)
wxEND_EVENT_TABLE()

layout_SyncButton::layout_SyncButton(wxWindow* parent, const wxBitmap& normal, const wxBitmap& hover,
                                     const wxBitmap& pressed, const wxString& caption,
                                     const wxColour& captionColour, int captionX, int captionY,
                                     std::function<void()> onClick, std::function<void()> onResize,
                                     int fontSize)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"),
      owner_(parent),
      normal_(normal),
      hover_(hover),
      pressed_(pressed),
      caption_(caption),
      captionColour_(captionColour),
      captionPos_(captionX, captionY),
      onClick_(std::move(onClick)),
      onResize_(std::move(onResize)),
      fontSize_(fontSize) {
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  native_focus::KeepOutOfKeyboardTraversal(this);  // takes no keys
  // Start at the caption's size: a window of no size is never painted, and
  // painting is what fits it.
  const wxSize fitted = ComputeFittedSize();
  SetInitialSize(fitted);
  SetMaxSize(fitted);
}

layout_SyncButton::~layout_SyncButton() = default;

wxFont layout_SyncButton::CaptionFont() const {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(fontSize_);
  return font.Underlined().Bold();
}

wxSize layout_SyncButton::ComputeFittedSize() const {
  const wxFont font = CaptionFont();
  int width = 0, height = 0;
  // Measured with the caption font passed explicitly, since the window's own font is not the bold
  // underlined one that is drawn.
  GetTextExtent(caption_, &width, &height, nullptr, nullptr, &font);
  // For example, caption x 10 and caption width 60 give 10 + 60 + 15 = 85 wide, by height_ (38).
  return wxSize(captionPos_.x + width + kRightMargin, height_);
}

void layout_SyncButton::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  wxDC& dc = paint.dc();
  dc.SetFont(CaptionFont());
  dc.SetTextForeground(captionColour_);
  const wxSize fitted = ComputeFittedSize();
  // Equal minimum and maximum sizes make a sizer give the button exactly this size, so a caption
  // changed with SetCaption takes effect here.
  SetMinSize(fitted);
  SetMaxSize(fitted);
  widget_paint::DrawPicture(dc, state_ == kWidgetPressed ? pressed_ : state_ == kWidgetHover ? hover_ : normal_);
  dc.DrawText(caption_, captionPos_);
  if (onResize_) onResize_();
}

void layout_SyncButton::OnEnterWindow(wxMouseEvent&) { widget_paint::ButtonEnter(this, state_); }

void layout_SyncButton::OnLeaveWindow(wxMouseEvent&) { widget_paint::ButtonLeave(this, state_); }

void layout_SyncButton::OnLeftDown(wxMouseEvent&) { widget_paint::ButtonDown(this, state_); }

void layout_SyncButton::OnLeftUp(wxMouseEvent& event) {
  // A release after the pointer moved off the button is no click.
  if (widget_paint::IsInside(this, event) && onClick_) onClick_();
  // Back to normal whether or not the release counted as a click.
  state_ = kWidgetNormal;
  Refresh();
}
