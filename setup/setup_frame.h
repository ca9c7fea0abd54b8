// Setup's one window: pick a language, OK runs the installer package with
// that language's transform, Cancel leaves.
#pragma once

#include <wx/frame.h>

#include <string>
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

  // The package's file name as the bytes given.
  void SetPackageName(const std::string& name) { packageName = name; }
  const std::string& GetPackageName() const { return packageName; }

  // While the installer runs (the window takes no input then).
  bool IsInstalling() const { return installing; }

 private:
  void OnOkClicked(wxCommandEvent& event);
  void OnCancelClicked(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnInstallerEnded();

  wxStaticText* progressText = nullptr;
  wxButton* okButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxComboBox* languageCombo = nullptr;
  std::vector<LanguageEntry> languages;
  std::string packageName;
  bool installing = false;

  wxDECLARE_EVENT_TABLE();
};

// Where the package is looked for: a relative name in the current folder, an
// absolute one where it says (bytes, as the name).
std::string SetupPackagePath(const std::string& packageName);

// The part of the name after its last ".", the whole name without one.
std::string SetupPackageExtension(const std::string& packageName);

// Moves a window so that it is centred in an area of its parent, also where
// that puts it at -1 (which a plain move would take as "keep").
void CentreInArea(wxWindow* window, const wxSize& area);
