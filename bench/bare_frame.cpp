// The yardstick of the start-up benchmark (bench/startup_vs_bare.py): a bare
// toolkit frame of the main window's client size, 660 x 545.
#include <wx/frame.h>

#include "bench/first_idle_app.h"

namespace {

class BareFrameApp : public FirstIdleApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare frame");
    frame->SetClientSize(660, 545);
    ShowAndWatch(frame);
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(BareFrameApp);
