// Helpers shared by the custom widgets: the device context of an erase
// event, and the mouse handling the image button and the sync button share.
#pragma once

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/window.h>

#include <memory>

namespace widget_paint {

// The device context an erase event carries; when it carries none, a client
// device context clipped to the bounding box of the update region. Clears it
// and makes text backgrounds transparent.
class EraseDC {
 public:
  EraseDC(wxWindow* window, wxEraseEvent& event);
  wxDC& dc() { return *dc_; }

 private:
  std::unique_ptr<wxClientDC> own_;
  wxDC* dc_;
};

// Pictures are drawn at the origin, unmasked; an invalid one draws nothing.
void DrawPicture(wxDC& dc, const wxBitmap& bitmap);

// Whether a mouse event's position lies inside the window. GTK keeps
// delivering events to the window a button went down in until it is
// released, so a release over another window still reaches this one.
bool IsInside(const wxWindow* window, const wxMouseEvent& event);

// The mouse steps the image button and the sync button have in common.
void ButtonEnter(wxWindow* window, int& state);
void ButtonLeave(wxWindow* window, int& state);
void ButtonDown(wxWindow* window, int& state);

}  // namespace widget_paint
