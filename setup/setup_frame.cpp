#include "setup_frame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/mimetype.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "open_command.h"
#include "run_command.h"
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

// A read-only drop-down takes no typing: its text field shows no caret.
void HideTextCaret(wxComboBox* combo) {
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
  if (!entry || !GTK_IS_ENTRY(entry)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, "entry { caret-color: transparent; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

wxBEGIN_EVENT_TABLE(wxMainFrame, wxFrame)
  EVT_BUTTON(ID_SETUP_OK, wxMainFrame::OnOkClicked)
  EVT_BUTTON(ID_SETUP_CANCEL, wxMainFrame::OnCancelClicked)
  EVT_CLOSE(wxMainFrame::OnClose)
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
  HideTextCaret(languageCombo);

  okButton = new wxButton(panel, ID_SETUP_OK, "OK", wxPoint(88, 47), wxSize(75, 24), 0, wxDefaultValidator,
                          wxButtonNameStr);
  cancelButton = new wxButton(panel, ID_SETUP_CANCEL, "Cancel", wxPoint(170, 47), wxSize(75, 24), 0,
                              wxDefaultValidator, wxButtonNameStr);
}

std::string SetupPackagePath(const std::string& packageName) {
  if (!packageName.empty() && packageName[0] == '/') return packageName;
  // The folder's bytes as they are, whatever the locale's encoding.
  std::string folder;
  for (std::size_t size = 256; folder.empty() && size <= (1u << 20); size *= 2) {
    std::string buffer(size, '\0');
    if (::getcwd(&buffer[0], buffer.size())) folder = buffer.c_str();
    else if (errno != ERANGE) break;
  }
  return folder + "/" + packageName;
}

std::string SetupPackageExtension(const std::string& packageName) {
  const std::size_t dot = packageName.rfind('.');
  return dot == std::string::npos ? packageName : packageName.substr(dot + 1);
}

void CentreInArea(wxWindow* window, const wxSize& area) {
  const wxSize size = window->GetSize();
  window->SetSize((area.x - size.x) / 2, (area.y - size.y) / 2, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

void wxMainFrame::OnOkClicked(wxCommandEvent&) {
  if (installing) return;
  int row = languageCombo->GetSelection();
  if (row < 0 || row >= static_cast<int>(languages.size())) row = 0;
  const LanguageEntry& language = languages[row];

  // Extensions in the type database are text; one that is not UTF-8 has no
  // type, and neither has an empty one (the toolkit refuses to look it up).
  const wxString extension = wxString::FromUTF8(SetupPackageExtension(packageName));
  std::unique_ptr<wxFileType> type;
  if (!extension.empty()) type.reset(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
  CommandArguments command;
  if (type) command = OpenCommandArguments(*type, SetupPackagePath(packageName));

  progressText->SetLabel(language.progressText);
  CentreInArea(progressText, wxSize(kProgressAreaWidth, kProgressAreaHeight));
  progressText->Show();
  languageCombo->Hide();
  okButton->Hide();
  cancelButton->Hide();

  if (!command.empty()) {
    AppendTransform(command, language.transform);
    // Let the progress line be drawn before the installer starts.
    Update();
    wxWeakRef<wxMainFrame> self(this);
    installing = RunThenCall(command, [self] {
      if (self) self->OnInstallerEnded();
    });
    if (installing) return;
  }

  type.reset();
  Close(true);
  wxWakeUpIdle();
}

void wxMainFrame::OnInstallerEnded() {
  installing = false;
  Close(true);
  // The last window is deleted at idle time, which only an event brings on
  // and the installer's end is none.
  wxWakeUpIdle();
}

void wxMainFrame::OnCancelClicked(wxCommandEvent&) { Close(true); }

void wxMainFrame::OnClose(wxCloseEvent& event) {
  // The installer started from here is still running: the window stays.
  if (installing && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();
}
