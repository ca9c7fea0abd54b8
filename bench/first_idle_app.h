// What the yardsticks of the start-up benchmark (bench/startup_vs_bare.py)
// share with BrelvoWidget: at the first idle event they say so on stdout,
// then end the way BrelvoWidget does with BRELVO_EXIT_AT_FIRST_IDLE, or stay
// open when BRELVO_SAY_FIRST_IDLE is set.
#pragma once

#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>

class FirstIdleApp : public wxApp {
 protected:
  // What the yardstick does once it has said so, when it stays open.
  virtual void AfterFirstIdle() {}

  // Shows the frame and watches for the first idle event.
  void ShowAndWatch(wxFrame* frame) {
    frame_ = frame;
    frame_->Centre(wxBOTH);
    frame_->Show();
    Bind(wxEVT_IDLE, &FirstIdleApp::OnIdle, this);
  }

 private:
  void OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (frame_ == nullptr) return;
    std::printf("first idle\n");
    std::fflush(stdout);
    wxFrame* frame = frame_;
    frame_ = nullptr;
    if (std::getenv("BRELVO_SAY_FIRST_IDLE") == nullptr) {
      frame->Close(true);
    } else {
      AfterFirstIdle();
    }
  }

  wxFrame* frame_ = nullptr;
};
