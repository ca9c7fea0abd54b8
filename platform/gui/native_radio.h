// Radio buttons that report a selection only when it changes. GTK sends
// the toolkit's selection event on every click, also on the button already
// selected (and for the space bar on it); the program's pages and dialogs
// take each such event for a change the user made.
#pragma once

class wxRadioButton;

namespace native_radio {

// From now on a click or key that leaves the button's selection as it was
// sends no selection event; one that selects it sends one, as before.
// Events the program sends itself pass untouched.
void ReportChangesOnly(wxRadioButton* radio);

}  // namespace native_radio
