/*
 * Runs a callback once, after a GTK frame clock's next after-paint signal. Start drops any earlier
 * wait, keeps a reference to the clock, connects the handler and requests that phase; the handler
 * disconnects and releases everything before calling.
 */
#include "platform/gui/frame_clock.h"

#include <gtk/gtk.h>
#include <wx/window.h>

#include <utility>

namespace frame_clock {

// Disconnecting here keeps the signal from reaching a destroyed object.
AfterNextFrame::~AfterNextFrame() { Cancel(); }

bool AfterNextFrame::Start(wxWindow* window, std::function<void()> drawn) {
  Cancel();
  GdkFrameClock* clock = nullptr;
  if (window != nullptr && window->IsShownOnScreen() && window->GetHandle() != nullptr)
    clock = gtk_widget_get_frame_clock(static_cast<GtkWidget*>(window->GetHandle()));
  if (clock == nullptr) return false;
  drawn_ = std::move(drawn);
  clock_ = g_object_ref(clock);
  handler_ = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(&AfterNextFrame::OnAfterPaint), this);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  return true;
}

void AfterNextFrame::Cancel() {
  if (clock_ == nullptr) return;
  g_signal_handler_disconnect(clock_, handler_);
  g_object_unref(clock_);
  clock_ = nullptr;
  handler_ = 0;
  drawn_ = nullptr;
}

void AfterNextFrame::OnAfterPaint(void* self, void* /*clock*/) {
  auto* waiting = static_cast<AfterNextFrame*>(self);
  // Taken out before Cancel clears drawn_, so the callback may safely Start a new wait on this
  // object.
  std::function<void()> drawn = std::move(waiting->drawn_);
  waiting->Cancel();
  if (drawn) drawn();
}

}  // namespace frame_clock
