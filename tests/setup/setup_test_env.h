// The temporary home of Setup's tests and the application they drive.
#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

#include "multi_lang_setup.h"

namespace setup_test {

std::string Root();
// Where the registered open command writes its arguments, NUL after each.
std::string RecordFile();
// The registered open command (it is its own first argument). After writing
// its arguments it waits, for 20 s at most, while the hold file exists.
std::string RecorderScript();
std::string HoldFile();
// The current folder of the tests.
std::string WorkFolder();

// Starts without a window; each test runs Setup's own start with the command
// line it needs.
class TestSetupApp : public MultiLangSetup {
 public:
  bool OnInit() override { return true; }
  void OnUnhandledException() override;

  // Runs Setup's start as if launched with these arguments after the
  // program name.
  bool Start(const std::vector<std::string>& arguments);
};

}  // namespace setup_test
