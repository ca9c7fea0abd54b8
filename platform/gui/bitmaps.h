// Bitmaps and icons compiled into the program, looked up by resource name
// (the IDR_ names). They stand in for the resources a Windows build would
// carry, so the program finds its artwork wherever it is started from.
// GUI thread only: decoded pictures are cached, once each, until the toolkit
// ends.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/string.h>

#include <vector>

// The bitmap of that name. A name that is not in the set is logged once (as a
// warning) and yields a blank, fully transparent bitmap: of the size of the
// closest-named resource of the same family, else 16 x 16. Never an invalid
// bitmap, so callers can draw and scale it without checks.
wxBitmap LoadResourceBitmap(const wxString& name);

// The same picture as an image (for callers that rescale it).
wxImage LoadResourceImage(const wxString& name);

// The icon of that name (the window icon is "IDR_MAINFRAME"); missing names
// behave as for LoadResourceBitmap.
wxIcon LoadResourceIcon(const wxString& name);

// Whether the set holds a bitmap of that name (no logging).
bool HasResourceBitmap(const wxString& name);

// Every name in the set, in ascending order.
std::vector<wxString> ResourceBitmapNames();

// Draws the bitmap at (x, y), unmasked, as wxDC::DrawBitmap does, with the
// same pixels. On an X drawable an opaque picture is sent to the server once,
// at its first drawing, and kept there with the bitmap's pixels (which must
// not change afterwards), so a repaint is a copy on the server. The toolkit
// would convert and hand it over again at every repaint, through a
// shared-memory pool that keeps every page a picture ever passed through.
void DrawOpaqueBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y);
