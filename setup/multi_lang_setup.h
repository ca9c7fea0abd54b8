// Setup's application: shows the language window; one command-line argument
// names the installer package.
#pragma once

#include <wx/app.h>

class MultiLangSetup : public wxApp {
 public:
  ~MultiLangSetup() override;
  bool OnInit() override;
};
