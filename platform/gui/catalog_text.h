#pragma once

#include <wx/intl.h>
#include <wx/string.h>

#include "platform/gui/bitmaps.h"

// A text of the current catalog, its key given in UTF-8. The empty text stays
// empty: a catalog maps it to its own header, which must never reach the
// screen.
inline wxString Tr(const char* text) {
  if (text == nullptr || *text == '\0') return wxString();
  return wxGetTranslation(wxString::FromUTF8(text));
}

// The bitmap whose name the catalog gives for that name.
inline wxBitmap TrBitmap(const char* name) { return LoadResourceBitmap(Tr(name)); }
