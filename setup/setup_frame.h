// Setup's one window: pick a language, OK runs the installer package with
// that language's transform, Cancel leaves.
#pragma once

#include <wx/frame.h>

#include <vector>

#include "language_entry.h"

class wxButton;
class wxComboBox;
class wxStaticText;

enum {
  ID_SETUP_OK = 1001,
  ID_SETUP_CANCEL = 1002,
  ID_SETUP_LANGUAGE = 1003,
};

// The file name the package has when none is given on the command line.
extern const char kDefaultPackageName[];

class wxMainFrame : public wxFrame {
 public:
  wxMainFrame(const wxString& title, const wxSize& size);

  void SetPackageName(const wxString& name) { packageName = name; }
  const wxString& GetPackageName() const { return packageName; }

 private:
  void OnOkClicked(wxCommandEvent& event);
  void OnCancelClicked(wxCommandEvent& event);

  wxStaticText* progressText = nullptr;
  wxButton* okButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxComboBox* languageCombo = nullptr;
  std::vector<LanguageEntry> languages;
  wxString packageName;

  wxDECLARE_EVENT_TABLE();
};

// Where the package is looked for: a relative name in the current folder, an
// absolute one where it says.
wxString SetupPackagePath(const wxString& packageName);

// The part of the name after its last ".", the whole name without one.
wxString SetupPackageExtension(const wxString& packageName);
