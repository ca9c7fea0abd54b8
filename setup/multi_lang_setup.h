// Setup's application: shows the language window; one command-line argument
// names the installer package.
#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

class MultiLangSetup : public wxApp {
 public:
  ~MultiLangSetup() override;
  bool OnInit() override;

  // Setup's own arguments after the program name, as the bytes it was given.
  static void SetArguments(std::vector<std::string> arguments);
};

// Setup's entry: keeps its arguments for itself and starts the toolkit with
// the program name alone, so no argument is taken as a toolkit option (the
// toolkit still reads DISPLAY and its other environment).
int SetupMain(int argc, char** argv);
