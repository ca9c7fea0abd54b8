// Entry of the GUI tests: starts the toolkit on the (virtual) display, sends
// its log to stderr so no modal log box can hang a run, turns failed toolkit
// assertions into test failures, then runs the tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#include "tests/gui/gui_test_util.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Exceptions in handlers fail the test instead of ending the run silently.
  void OnUnhandledException() override { ADD_FAILURE() << "unhandled exception in an event handler"; }
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion " << cond.utf8_str() << " in "
                                        << func.utf8_str() << ": " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing needs no display. (InitGoogleTest has taken the flag out of argv.)
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Nothing draws with OpenGL; GDK's probe for it costs a tenth of a second
  // and tens of MiB per process.
  setenv("GDK_GL", "disable", 1);

  wxApp::SetInstance(new TestApp);
  int wx_argc = 1;
  char* wx_argv[] = {argv[0], nullptr};
  if (!wxEntryStart(wx_argc, wx_argv)) {
    std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(AssertToFailure);
  const int result = RUN_ALL_TESTS();
  gui_test::DestroyAllTopLevels();
  wxEntryCleanup();
  return result;
}
