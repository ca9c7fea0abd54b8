// A second yardstick of the start-up benchmark (bench/startup_vs_bare.py):
// the bare frame holding the toolkit's own controls that BrelvoWidget's
// window holds 3 s after start with a K53 connected, as many of each kind,
// in the program's font and with its theme settings, and nothing of the
// program's: no pictures, no locale, no recorder. What it costs over the
// bare frame is what the toolkit asks for those controls.
//
// The counts are the window's at the time of writing, made when the program
// makes them: the main window's and the first page's (Date Time) before the
// window shows, the K53's Settings and Option pages, hidden, once it has.
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/startup_tuning.h"
#include "bench/first_idle_app.h"
#include "platform/gui/gui_font.h"

namespace {

struct Census {
  int panels;
  int windows;
  int labelledRadios;
  int bareRadios;
  int bitmaps;
  int texts;
  int emptyTexts;
  int textControls;
  int links;
};

// Shown: the main window's own panels and the Date Time page.
constexpr Census kShown{14, 2, 2, 0, 9, 11, 0, 2, 0};
// Hidden: the two pages of the connected K53.
constexpr Census kHidden{2, 0, 0, 53, 23, 75, 2, 0, 2};

void Populate(wxWindow* parent, const Census& census) {
  // Rows as the pages lay them out, so nothing overlaps more than there.
  int y = 0;
  auto next = [&y](int height) {
    const int at = y;
    y = (y + height) % 520;
    return wxPoint((at / 20) % 4 * 150, at);
  };
  for (int i = 0; i < census.panels; ++i) new wxPanel(parent, wxID_ANY, next(20), wxSize(120, 18));
  for (int i = 0; i < census.windows; ++i) new wxWindow(parent, wxID_ANY, next(20), wxSize(18, 18));
  for (int i = 0; i < census.labelledRadios; ++i)
    new wxRadioButton(parent, wxID_ANY, "System time", next(20), wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
  for (int i = 0; i < census.bareRadios; ++i)
    new wxRadioButton(parent, wxID_ANY, wxString(), next(20), wxDefaultSize, i % 3 == 0 ? wxRB_GROUP : 0);
  const wxBitmap line(15, 15);
  for (int i = 0; i < census.bitmaps; ++i) new wxStaticBitmap(parent, wxID_ANY, line, next(16));
  for (int i = 0; i < census.texts; ++i) new wxStaticText(parent, wxID_ANY, "Record resolution", next(16));
  for (int i = 0; i < census.emptyTexts; ++i) new wxStaticText(parent, wxID_ANY, wxString(), next(16));
  for (int i = 0; i < census.textControls; ++i) new wxTextCtrl(parent, wxID_ANY, "2026/12/16", next(24));
  for (int i = 0; i < census.links; ++i)
    new wxGenericHyperlinkCtrl(parent, wxID_ANY, "Edit...", wxString(), next(16), wxDefaultSize, wxHL_ALIGN_LEFT);
}

class ControlsFrameApp : public FirstIdleApp {
 public:
  bool OnInit() override {
    gui_font::InstallProgramFont();
    startup_tuning::UseLightThemeMarks();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "controls frame");
    frame->SetClientSize(660, 545);
    auto* shown = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(660, 545));
    Populate(shown, kShown);
    hidden_ = new wxPanel(shown, wxID_ANY, wxPoint(0, 0), wxSize(660, 545));
    hidden_->Hide();
    ShowAndWatch(frame);
    return true;
  }

 private:
  void AfterFirstIdle() override { Populate(hidden_, kHidden); }

  wxPanel* hidden_ = nullptr;
};

}  // namespace

wxIMPLEMENT_APP(ControlsFrameApp);
