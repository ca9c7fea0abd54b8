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

// Packages whose registered open command names a program that cannot be
// started: a bare name found nowhere, and a file that exec refuses (its
// interpreter does not exist).
extern const char kMissingProgramPackage[];
extern const char kMissingProgram[];
extern const char kBrokenProgramPackage[];
std::string BrokenProgram();
// A package whose open command names the program kBareProgram by its bare
// name; no such program lies in PATH, the tests put one where they need it.
extern const char kBareProgramPackage[];
extern const char kBareProgram[];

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
