/*
 * Shared drawing and mouse-state helpers. EraseDC yields a cleared device context for an erase
 * handler, and the Button helpers set a mouse state and refresh so that the widget's erase handler
 * redraws with the matching picture.
 */
#include "widgets/widget_paint.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/region.h>

#include "platform/gui/bitmaps.h"
#include "widgets/widget_state.h"

namespace widget_paint {

EraseDC::EraseDC(wxWindow* window, wxEraseEvent& event) : dc_(event.GetDC()) {
  if (!dc_) {
    own_ = std::make_unique<wxClientDC>(window);
    const wxRect box = window->GetUpdateRegion().GetBox();
    // An empty box leaves the context unclipped, so the whole client area is painted.
    if (!box.IsEmpty()) own_->SetClippingRegion(box);
    dc_ = own_.get();
  }
  dc_->SetBackground(wxBrush(window->GetBackgroundColour()));
  dc_->Clear();
  dc_->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void DrawPicture(wxDC& dc, const wxBitmap& bitmap) {
  DrawOpaqueBitmap(dc, bitmap, 0, 0);
}

bool IsInside(const wxWindow* window, const wxMouseEvent& event) {
  return window->GetClientRect().Contains(event.GetPosition());
}

void ButtonEnter(wxWindow* window, int& state) {
  state = kWidgetHover;
  window->Refresh();
}

void ButtonLeave(wxWindow* window, int& state) {
  state = kWidgetNormal;
  window->Refresh();
}

void ButtonDown(wxWindow* window, int& state) {
  state = kWidgetPressed;
  window->Refresh();
}

}  // namespace widget_paint
