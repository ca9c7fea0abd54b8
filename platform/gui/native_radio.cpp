#include "platform/gui/native_radio.h"

#include <gtk/gtk.h>
#include <wx/radiobut.h>

namespace native_radio {

namespace {

// Set while a click is being handled that turned the button on.
const char kTurnedOn[] = "brelvo-radio-turned-on";

// Runs inside the click, before the toolkit's handler sends its event.
void OnToggled(GtkToggleButton* button, gpointer) {
  if (gtk_toggle_button_get_active(button)) g_object_set_data(G_OBJECT(button), kTurnedOn, GINT_TO_POINTER(1));
}

// Runs after every other handler of the click, the toolkit's included; a
// click made by the program (the toolkit's SetValue) ends here too, so no
// mark outlives its click.
void AfterClicked(GtkButton* button, gpointer) { g_object_set_data(G_OBJECT(button), kTurnedOn, nullptr); }

// Whether GTK is handling a click of the widget: the event then comes from
// the widget itself, not from the program.
bool InClick(GtkWidget* widget) {
  const GSignalInvocationHint* hint = g_signal_get_invocation_hint(widget);
  return hint != nullptr && hint->signal_id == g_signal_lookup("clicked", GTK_TYPE_BUTTON);
}

}  // namespace

void ReportChangesOnly(wxRadioButton* radio) {
  if (radio == nullptr || radio->GetHandle() == nullptr || !GTK_IS_TOGGLE_BUTTON(radio->GetHandle())) return;
  GtkWidget* widget = radio->GetHandle();
  g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), nullptr);
  g_signal_connect_after(widget, "clicked", G_CALLBACK(AfterClicked), nullptr);
  radio->Bind(wxEVT_RADIOBUTTON, [radio](wxCommandEvent& event) {
    GtkWidget* w = radio->GetHandle();
    const bool unchanged = event.GetEventObject() == radio && w != nullptr && InClick(w) &&
                           g_object_get_data(G_OBJECT(w), kTurnedOn) == nullptr;
    // Not skipped: the event goes no further than the button.
    if (!unchanged) event.Skip();
  });
}

}  // namespace native_radio
