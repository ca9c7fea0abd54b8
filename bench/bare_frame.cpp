// The yardstick of the start-up benchmark (bench/startup_vs_bare.py): a bare
// toolkit frame of the main window's client size, 660 x 545, that ends at its
// first idle event the way BrelvoWidget does with BRELVO_EXIT_AT_FIRST_IDLE,
// or stays open after saying so when BRELVO_SAY_FIRST_IDLE is set.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>

namespace {

class BareFrameApp : public wxApp {
 public:
  bool OnInit() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "bare frame");
    frame_->SetClientSize(660, 545);
    frame_->Centre(wxBOTH);
    frame_->Show();
    Bind(wxEVT_IDLE, &BareFrameApp::OnIdle, this);
    return true;
  }

 private:
  void OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (frame_ == nullptr) return;
    std::printf("first idle\n");
    std::fflush(stdout);
    if (std::getenv("BRELVO_SAY_FIRST_IDLE") == nullptr) frame_->Close(true);
    frame_ = nullptr;
  }

  wxFrame* frame_ = nullptr;
};

}  // namespace

wxIMPLEMENT_APP(BareFrameApp);
