// Program entry: the toolkit's own, creating the one wxMovraPlayback.
#include "app/app.h"

wxIMPLEMENT_APP(wxMovraPlayback);
