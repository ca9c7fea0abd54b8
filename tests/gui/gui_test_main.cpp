// Entry of the GUI tests: starts the toolkit on the (virtual) display, sends
// its log to stderr so no modal log box can hang a run, turns failed toolkit
// assertions into test failures, then runs the tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>

#include "tests/gui/gui_test_start.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Exceptions in handlers fail the test instead of ending the run silently.
  void OnUnhandledException() override { ADD_FAILURE() << "unhandled exception in an event handler"; }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
  }
  if (listing) return RUN_ALL_TESTS();

  if (!gui_test::StartToolkit(new TestApp, argv[0])) return 1;
  const int result = RUN_ALL_TESTS();
  gui_test::StopToolkit();
  return result;
}
