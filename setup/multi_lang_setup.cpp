/*
 * SetupMain stores setup's arguments in a function-local static before the toolkit starts. OnInit
 * later reads them to give the main frame its package name, then shows and centres the frame.
 */
#include "multi_lang_setup.h"

#include "setup_frame.h"

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

MultiLangSetup::~MultiLangSetup() = default;

void MultiLangSetup::SetArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }

bool MultiLangSetup::OnInit() {
  wxMainFrame* frame = new wxMainFrame("Brelvo Widget Setup", wxSize(270, 120));
  // Only exactly one argument names the package; more are ignored.
  if (Arguments().size() == 1) frame->SetPackageName(Arguments()[0]);
  frame->Show(true);
  frame->Centre(wxBOTH);
  SetTopWindow(frame);
  return true;
}

int SetupMain(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  MultiLangSetup::SetArguments(std::move(arguments));
  static char fallback[] = "BrelvoSetup";
  // The toolkit gets a new argv holding only the program name and a null terminator. The fallback
  // name is used when argv[0] is missing.
  char* program[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallback, nullptr};
  int count = 1;
  return wxEntry(count, program);
}
