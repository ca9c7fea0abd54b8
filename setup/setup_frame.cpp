#include "setup_frame.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/mimetype.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <memory>

#include "open_command.h"
#include "setup_icon.xpm"

const char kDefaultPackageName[] = "BrelvoWidget1011.msi";

namespace {

// Caption, system menu, minimise and close box; neither resize border nor
// maximise box.
constexpr long kFrameStyle = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN;
// The area the progress line is centred in: where the drop-down and the
// buttons were.
constexpr int kProgressAreaWidth = 270;
constexpr int kProgressAreaHeight = 90;

}  // namespace

wxBEGIN_EVENT_TABLE(wxMainFrame, wxFrame)
  EVT_BUTTON(ID_SETUP_OK, wxMainFrame::OnOkClicked)
  EVT_BUTTON(ID_SETUP_CANCEL, wxMainFrame::OnCancelClicked)
wxEND_EVENT_TABLE()

wxMainFrame::wxMainFrame(const wxString& title, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size, kFrameStyle, wxFrameNameStr),
      languages(SetupLanguages()),
      packageName(kDefaultPackageName) {
  SetIcon(wxIcon(IDR_MAINFRAME));

  wxPanel* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(270, 110), wxBORDER_NONE, wxPanelNameStr);
  panel->SetBackgroundColour(wxColour(240, 240, 240));

  progressText = new wxStaticText(panel, wxID_ANY, languages[0].progressText, wxDefaultPosition, wxDefaultSize, 0,
                                  wxStaticTextNameStr);
  progressText->Hide();

  wxArrayString names;
  for (const LanguageEntry& language : languages) names.Add(language.name);
  languageCombo = new wxComboBox(panel, ID_SETUP_LANGUAGE, languages[0].name, wxPoint(11, 11), wxSize(233, 24), names,
                                 wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, wxComboBoxNameStr);
  languageCombo->SetSelection(0);

  okButton = new wxButton(panel, ID_SETUP_OK, "OK", wxPoint(88, 47), wxSize(75, 24), 0, wxDefaultValidator,
                          wxButtonNameStr);
  cancelButton = new wxButton(panel, ID_SETUP_CANCEL, "Cancel", wxPoint(170, 47), wxSize(75, 24), 0,
                              wxDefaultValidator, wxButtonNameStr);
}

wxString SetupPackagePath(const wxString& packageName) {
  if (wxIsAbsolutePath(packageName)) return packageName;
  return wxGetCwd() + wxFILE_SEP_PATH + packageName;
}

wxString SetupPackageExtension(const wxString& packageName) {
  // AfterLast gives the whole text when there is no ".".
  return packageName.AfterLast('.');
}

void wxMainFrame::OnOkClicked(wxCommandEvent&) {
  int row = languageCombo->GetSelection();
  if (row < 0 || row >= static_cast<int>(languages.size())) row = 0;
  const LanguageEntry& language = languages[row];

  std::unique_ptr<wxFileType> type(
      wxTheMimeTypesManager->GetFileTypeFromExtension(SetupPackageExtension(packageName)));
  CommandArguments command;
  if (type) command = OpenCommandArguments(*type, SetupPackagePath(packageName));

  progressText->SetLabel(language.progressText);
  const wxSize size = progressText->GetSize();
  progressText->Move((kProgressAreaWidth - size.x) / 2, (kProgressAreaHeight - size.y) / 2);
  progressText->Show();
  languageCombo->Hide();
  okButton->Hide();
  cancelButton->Hide();

  if (!command.empty()) {
    AppendTransform(command, language.transform);
    // Let the progress line be drawn before the wait starts; the installer's
    // exit code tells nothing Setup could act on.
    Update();
    RunAndWait(command);
  }

  type.reset();
  Close(true);
}

void wxMainFrame::OnCancelClicked(wxCommandEvent&) { Close(true); }
