#include "multi_lang_setup.h"

#include "setup_frame.h"

MultiLangSetup::~MultiLangSetup() = default;

bool MultiLangSetup::OnInit() {
  wxMainFrame* frame = new wxMainFrame("Brelvo Widget Setup", wxSize(270, 120));
  // Only exactly one argument names the package; more are ignored.
  if (argc == 2) frame->SetPackageName(argv[1]);
  frame->Show(true);
  frame->Centre(wxBOTH);
  SetTopWindow(frame);
  return true;
}
