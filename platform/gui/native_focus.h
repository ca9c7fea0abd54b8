// Where GTK has the keyboard focus. The toolkit's own record of the focused
// window knows only its windows' main widgets: the focus on a part of a
// control (the button of a read-only combo box) reads there as no focus.
#pragma once

class wxWindow;

namespace native_focus {

// Whether the focus widget of the window's top-level lies in the window (the
// window itself or any widget inside it, parts of controls included).
bool IsWithin(const wxWindow* window);

// Tab and the arrow keys pass over the window, which can still be given the
// focus. For windows that take no keys.
void KeepOutOfKeyboardTraversal(wxWindow* window);

}  // namespace native_focus
