/*
 * A borderless image button that paints one of three pictures by its state, with a caption over
 * it, and turns a press released inside it into a command event. Enter, leave and left-down hand
 * state_ to widget_paint helpers; left-up resets it and repaints before deciding whether the
 * release counts as a click.
 */
#include "widgets/layout_ImgButton.h"

#include <wx/settings.h>

#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(layout_ImgButton, wxPanel)
  EVT_ERASE_BACKGROUND(layout_ImgButton::OnEraseBackground)
  EVT_LEAVE_WINDOW(layout_ImgButton::OnLeaveWindow)
  EVT_ENTER_WINDOW(layout_ImgButton::OnEnterWindow)
  EVT_LEFT_UP(layout_ImgButton::OnLeftUp)
  EVT_LEFT_DOWN(layout_ImgButton::OnLeftDown)
wxEND_EVENT_TABLE()

layout_ImgButton::layout_ImgButton(wxWindow* parent, const wxBitmap& normal, const wxBitmap& hover,
                                   const wxBitmap& pressed, const wxPoint& pos, const wxSize& size,
                                   const wxString& caption, int captionX, int captionY, wxEventType eventType)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_NONE, "panel"),
      normal_(normal),
      hover_(hover),
      pressed_(pressed),
      caption_(caption),
      captionPos_(captionX, captionY),
      eventType_(eventType) {
  // Painting is done in the erase handler, so the background style must be erase.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
}

layout_ImgButton::~layout_ImgButton() = default;

void layout_ImgButton::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  wxDC& dc = paint.dc();
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // The caption is two points above the system GUI font, e.g. 9 becomes 11.
  font.SetPointSize(font.GetPointSize() + 2);
  dc.SetFont(font.Underlined().Bold());
  // Pressed wins over hover, and hover over normal; the caption is blue only in the normal state.
  widget_paint::DrawPicture(dc, state_ == kWidgetPressed ? pressed_ : state_ == kWidgetHover ? hover_ : normal_);
  dc.SetTextForeground(state_ == kWidgetNormal ? *wxBLUE : *wxRED);
  dc.DrawText(caption_, captionPos_);
}

void layout_ImgButton::OnEnterWindow(wxMouseEvent&) { widget_paint::ButtonEnter(this, state_); }

void layout_ImgButton::OnLeaveWindow(wxMouseEvent&) { widget_paint::ButtonLeave(this, state_); }

void layout_ImgButton::OnLeftDown(wxMouseEvent&) { widget_paint::ButtonDown(this, state_); }

void layout_ImgButton::OnLeftUp(wxMouseEvent& event) {
  // Reset before the inside check, so a release off the button still drops the pressed look.
  state_ = kWidgetNormal;
  Refresh();
  // A release after the pointer moved off the button is no click.
  if (!widget_paint::IsInside(this, event)) return;
  // Every button sends the same commandId_, so handlers tell buttons apart by event type or event
  // object.
  wxCommandEvent click(eventType_, commandId_);
  click.SetEventObject(this);
  ProcessWindowEvent(click);
}
