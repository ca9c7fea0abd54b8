// Starting and ending the toolkit around a run of GUI tests: log to stderr
// so no modal log box can hang a run, failed toolkit assertions fail the test.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#include "tests/gui/gui_test_util.h"

namespace gui_test {

inline void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                            const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion " << cond.utf8_str() << " in "
                                        << func.utf8_str() << ": " << msg.utf8_str();
}

// Starts the toolkit with `app` (which it takes) on the display; false when
// there is none.
inline bool StartToolkit(wxApp* app, char* argv0) {
  wxApp::SetInstance(app);
  int wx_argc = 1;
  char* wx_argv[] = {argv0, nullptr};
  if (!wxEntryStart(wx_argc, wx_argv)) {
    std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
    return false;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(AssertToFailure);
  return true;
}

inline void StopToolkit() {
  DestroyAllTopLevels();
  wxEntryCleanup();
}

}  // namespace gui_test
