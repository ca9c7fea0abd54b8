/*
 * Answers focus questions from GTK's own focus widget of the top-level window, and hooks a
 * window's GTK "focus" signal so that keyboard traversal passes it by. Both do nothing, or answer
 * false, when a native handle is missing.
 */
#include "platform/gui/native_focus.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace native_focus {

bool IsWithin(const wxWindow* window) {
  if (window == nullptr) return false;
  wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(window));
  // A top-level whose handle is not a GtkWindow cannot be asked for its focus widget, so the
  // answer is false.
  if (top == nullptr || top->GetHandle() == nullptr || !GTK_IS_WINDOW(top->GetHandle())) return false;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top->GetHandle()));
  GtkWidget* widget = window->GetHandle();
  if (focus == nullptr || widget == nullptr) return false;
  // gtk_widget_is_ancestor(focus, widget) holds when the window's widget contains the focused one,
  // so a focused inner part counts.
  return focus == widget || gtk_widget_is_ancestor(focus, widget);
}

namespace {

// Runs before GTK's own handler, which would take the focus.
gboolean PassOver(GtkWidget* widget, GtkDirectionType, gpointer) {
  g_signal_stop_emission_by_name(widget, "focus");
  return FALSE;
}

}  // namespace

void KeepOutOfKeyboardTraversal(wxWindow* window) {
  if (window == nullptr || window->GetHandle() == nullptr) return;
  g_signal_connect(window->GetHandle(), "focus", G_CALLBACK(PassOver), nullptr);
}

}  // namespace native_focus
