#include "widgets/layout_Img.h"

#include "platform/gui/native_focus.h"
#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(layout_Img, wxPanel)
  EVT_ERASE_BACKGROUND(layout_Img::OnEraseBackground)
wxEND_EVENT_TABLE()

layout_Img::layout_Img(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, "panel"), bitmap_(bitmap) {
  // GTK sends erase events only to windows with this background style.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  native_focus::KeepOutOfKeyboardTraversal(this);  // takes no keys
}

layout_Img::~layout_Img() = default;

void layout_Img::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  widget_paint::DrawPicture(paint.dc(), bitmap_);
}
