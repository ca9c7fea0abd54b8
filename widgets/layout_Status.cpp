/*
 * Shows one picture per page state with a status text drawn over it, all painted from the
 * erase-background handler. The state picks the picture through GetStateBitmap, which falls back
 * to the disconnected picture for any state outside 0..4. The text drawn is currentText_, which
 * starts as the disconnected state's text and is otherwise set by the caller; texts_ only answers
 * GetText.
 */
#include "widgets/layout_Status.h"

#include <wx/settings.h>

#include "platform/gui/bitmaps.h"
#include "platform/gui/native_focus.h"
#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(layout_Status, wxPanel)
  EVT_ERASE_BACKGROUND(layout_Status::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {
constexpr int kDisconnected = 1;  // the page state a status starts in
}

layout_Status::layout_Status(wxWindow* parent, const std::array<wxString, kStateCount>& bitmapNames,
                             const std::array<wxString, kStateCount>& texts, const wxSize& size,
                             const wxPoint& textPos, const wxColour& textColour, int fontSize)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, "panel"),
      state_(kDisconnected),
      texts_(texts),
      textPos_(textPos),
      textColour_(textColour),
      fontSize_(fontSize),
      currentText_(texts[kDisconnected]) {
  for (int i = 0; i < kStateCount; ++i) bitmaps_[i] = LoadResourceBitmap(bitmapNames[i]);
  // With the erase style, the whole widget is drawn in OnEraseBackground.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  native_focus::KeepOutOfKeyboardTraversal(this);  // takes no keys
}

layout_Status::~layout_Status() = default;

wxString layout_Status::GetText(int state) const {
  return state >= 0 && state < kStateCount ? texts_[state] : wxString();
}

const wxBitmap& layout_Status::GetStateBitmap(int state) const {
  return bitmaps_[state >= 0 && state < kStateCount ? state : kDisconnected];
}

void layout_Status::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  wxDC& dc = paint.dc();
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(fontSize_);
  dc.SetFont(font.Bold());
  dc.SetTextForeground(textColour_);
  // The picture goes first so the text lands on top of it.
  widget_paint::DrawPicture(dc, GetStateBitmap(state_));
  dc.DrawText(currentText_, textPos_);
}
