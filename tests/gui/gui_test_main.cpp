// Entry of the GUI tests: starts the toolkit on the (virtual) display, sends
// its log to stderr so no modal log box can hang a run, turns failed toolkit
// assertions and GTK's complaints into test failures, then runs the tests.
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gui/gui_font.h"
#include "tests/gui/gui_test_start.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Exceptions in handlers fail the test instead of ending the run silently.
  void OnUnhandledException() override { ADD_FAILURE() << "unhandled exception in an event handler"; }
};

// GTK's warnings and critical errors fail the test they happen in (or the
// run, outside any test); they still go to stderr.
bool gtk_complained = false;

void FailOnGtkDiagnostic(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  g_log_default_handler(domain, level, message, nullptr);
  gtk_complained = true;
  const char* kind = (level & G_LOG_LEVEL_CRITICAL) != 0 ? "Gtk-CRITICAL" : "Gtk-WARNING";
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) ADD_FAILURE() << kind << ": " << message;
}

void InstallGtkDiagnosticCheck() {
  g_log_set_handler("Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL |
                                                       G_LOG_FLAG_RECURSION),
                    FailOnGtkDiagnostic, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing needs no display. (InitGoogleTest has taken the flag out of argv.)
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Nothing draws with OpenGL; GDK's probe for it costs a tenth of a second
  // and tens of MiB per process.
  setenv("GDK_GL", "disable", 1);

  InstallGtkDiagnosticCheck();
  if (!gui_test::StartToolkit(new TestApp, argv[0])) return 1;
  // The program's font, as StartProgram sets it.
  gui_font::InstallProgramFont();
  int result = RUN_ALL_TESTS();
  gui_test::StopToolkit();
  if (gtk_complained && result == 0) {
    std::fprintf(stderr, "GTK reported warnings or critical errors outside any test\n");
    result = 1;
  }
  return result;
}
