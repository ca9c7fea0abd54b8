#include "widgets/layout_Tab.h"

#include <wx/settings.h>

#include <utility>

#include "platform/gui/native_focus.h"
#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(layout_Tab, wxPanel)
  EVT_ERASE_BACKGROUND(layout_Tab::OnEraseBackground)
  EVT_LEAVE_WINDOW(layout_Tab::OnLeaveWindow)
  EVT_ENTER_WINDOW(layout_Tab::OnEnterWindow)
  EVT_LEFT_UP(layout_Tab::OnLeftUp)
  EVT_LEFT_DOWN(layout_Tab::OnLeftDown)
wxEND_EVENT_TABLE()

layout_Tab::layout_Tab(wxWindow* parent, const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pressed,
                       const wxSize& size, int pageId, const wxString& caption, int captionRight, int captionCentre,
                       const wxColour& captionColour, std::function<void(int* pageId)> onClick)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, "panel"),
      owner_(parent),
      normal_(normal),
      hover_(hover),
      pressed_(pressed),
      caption_(caption),
      captionRight_(captionRight),
      captionCentre_(captionCentre),
      captionColour_(captionColour),
      onClick_(std::move(onClick)),
      pageId_(pageId) {
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  // The owner parks the keyboard focus on the tab of the page shown; the
  // tab takes no keys, so Tab passes over it into the page.
  native_focus::KeepOutOfKeyboardTraversal(this);
  shownCaption_ = FitCaption(caption_);
}

wxString layout_Tab::FitCaption(const wxString& caption) const {
  constexpr int kLeftMargin = 4;
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  auto width = [&](const wxString& text) {
    int w = 0;
    GetTextExtent(text, &w, nullptr, nullptr, nullptr, &font);
    return w;
  };
  const int room = captionRight_ - kLeftMargin;
  if (width(caption) <= room) return caption;
  // The last break whose lines both fit; a slash stays at the end of the
  // first line, a blank goes.
  for (std::size_t at = caption.length(); at-- > 1;) {
    const wxUniChar c = caption[at];
    if (c != '/' && c != ' ') continue;
    const wxString first = c == '/' ? caption.Left(at + 1) : caption.Left(at);
    const wxString second = caption.Mid(at + 1);
    if (!second.empty() && width(first) <= room && width(second) <= room) return first + "\n" + second;
  }
  return caption;
}

layout_Tab::~layout_Tab() = default;

void layout_Tab::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  wxDC& dc = paint.dc();
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (state_ == kWidgetHover) font.MakeUnderlined();
  dc.SetFont(font);
  dc.SetTextForeground(captionColour_);
  widget_paint::DrawPicture(dc, state_ == kWidgetPressed ? pressed_ : state_ == kWidgetHover ? hover_ : normal_);
  // Right end at the caption's right edge, middle on the caption's centre.
  const int h = dc.GetMultiLineTextExtent(shownCaption_).y;
  dc.DrawLabel(shownCaption_, wxRect(0, 0, captionRight_, captionCentre_ + h / 2), wxALIGN_RIGHT | wxALIGN_BOTTOM);
}

void layout_Tab::OnEnterWindow(wxMouseEvent&) {
  if (selected_) return;
  state_ = kWidgetHover;
  Refresh();
}

void layout_Tab::OnLeaveWindow(wxMouseEvent&) {
  if (selected_) return;
  state_ = kWidgetNormal;
  Refresh();
}

void layout_Tab::OnLeftDown(wxMouseEvent&) {
  if (selected_) return;
  state_ = kWidgetPressed;
  Refresh();
}

void layout_Tab::OnLeftUp(wxMouseEvent& event) {
  if (selected_ || !onClick_) return;
  // A release after the pointer moved off the tab is no click.
  if (!widget_paint::IsInside(this, event)) return;
  int pageId = pageId_;
  onClick_(&pageId);
}
