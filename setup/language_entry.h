// Setup's installation languages: what the drop-down shows, what is shown
// while the installer runs, and the text added to the installer's command.
#pragma once

#include <wx/string.h>

#include <vector>

struct LanguageEntry {
  LanguageEntry(const wxString& name, const wxString& progressText, const wxString& transform)
      : name(name), progressText(progressText), transform(transform) {}

  wxString name;
  wxString progressText;
  // Empty, or a blank followed by the installer property that selects the
  // language's transform stored inside the package.
  wxString transform;
};

// The six rows in drop-down order; row 0 is English, without transform.
std::vector<LanguageEntry> SetupLanguages();
