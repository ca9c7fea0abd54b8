// Placing a window at a computed position. The toolkit's Move takes -1 as
// "keep this coordinate", so a text centred in a row lower than itself
// ((50 - 53) / 2 = -1) would stay where it was; here -1 is a coordinate.
#pragma once

#include <wx/window.h>

namespace widget_place {

inline void MoveTo(wxWindow* window, int x, int y) {
  const wxSize size = window->GetSize();
  window->SetSize(x, y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

}  // namespace widget_place
