#include "app/app.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "app/main_frame.h"
#include "app/soak_hook.h"
#include "app/startup_tuning.h"
#include "device/model_table.h"
#include "device/page_ids.h"
#include "platform/config_store.h"
#include "platform/gui/gui_font.h"
#include "widgets/layout_Status.h"

namespace {

// Carries device events from the monitor's thread to the window, which may
// not exist yet when the callbacks are made and may be gone when they run.
// Only the GUI thread touches `frame`.
struct DeviceEventRelay {
  wxWeakRef<wxMainFrame> frame;
};

platform::DeviceMonitor::Callback RelayTo(const std::shared_ptr<DeviceEventRelay>& relay, bool arrival) {
  return [relay, arrival] {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr) return;
    app->CallAfter([relay, arrival] {
      wxMainFrame* frame = relay->frame;
      if (frame == nullptr) return;
      if (arrival) frame->OnDeviceArrival();
      else frame->OnDeviceRemoval();
    });
  };
}

// For the start-up benchmark only (bench/startup_vs_bare.py): at the first
// idle event, says so on stdout with the status text shown and, when asked,
// closes the window, which ends the program.
void SayFirstIdle(wxMainFrame* frame, bool close) {
  wxWeakRef<wxMainFrame> window(frame);
  auto done = std::make_shared<bool>(false);
  wxTheApp->Bind(wxEVT_IDLE, [window, done, close](wxIdleEvent& event) {
    event.Skip();
    if (*done) return;
    *done = true;
    const wxString text = window ? window->GetStatus()->GetCurrentText() : wxString();
    std::printf("first idle: %s\n", static_cast<const char*>(text.utf8_str()));
    std::fflush(stdout);
    if (close && window) window->Close(true);
  });
}

}  // namespace

StoredOptions ReadStoredOptions(const std::string& configPath) {
  StoredOptions options;
  platform::ConfigStore store;
  if (!store.open(platform::ConfigAccess::kQuery, configPath)) return options;
  if (std::optional<std::string> code = store.query_text(platform::kConfigCurrentLanguage)) {
    // Any other code names no catalog; the store has said so on stderr.
    if (platform::is_config_language(*code)) options.language = wxString::FromUTF8(code->c_str());
  }
  if (std::optional<std::uint32_t> mode = store.query_number(platform::kConfigCurrentSettingsMode)) {
    // Only the two modes exist; anything else would pick no page of its own.
    if (*mode == static_cast<std::uint32_t>(kSettingsModeCustom)) options.settingsMode = kSettingsModeCustom;
  }
  store.close();
  return options;
}

wxString CatalogFolderBesideProgram() {
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() + "/lang";
}

wxLocale* CreateProgramLocale(const wxString& language, const wxString& besideProgram) {
  auto* locale = new wxLocale();
  const wxLanguageInfo* info = wxLocale::FindLanguageInfo(language);
  if (info == nullptr || !locale->Init(info->Language, 0)) {
    wxLogWarning("%s", wxGetTranslation("This language is not supported by the system."));
  }
  // Not added twice when already there.
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(kCatalogFolder);
  // Then the program's own, so it finds its catalogs wherever it is started.
  if (!besideProgram.empty()) wxFileTranslationsLoader::AddCatalogLookupPathPrefix(besideProgram);
  // A code the toolkit does not know names no catalog we could look for.
  if (info == nullptr || !locale->AddCatalog(language)) {
    wxString name = info != nullptr ? info->GetLocaleName() : language;
    if (name.empty() && info != nullptr) name = info->CanonicalName;
    // The catalog's text is a message, not a format: a stray '%' in a
    // translation must not be read as one.
    wxString message = wxGetTranslation("Couldn't find/load the catalog for locale '%s'.");
    message.Replace("%s", name, false);
    wxLogError("%s", message);
  }
  return locale;
}

wxMainFrame* StartProgram(const std::string& configPath, const RecorderSelector& select,
                          const wxString& catalogsBesideProgram) {
  // Before any window: every control and dialog takes it from here on.
  gui_font::InstallProgramFont();
  startup_tuning::UseLightThemeMarks();
  const StoredOptions options = ReadStoredOptions(configPath);
  wxLocale* locale = CreateProgramLocale(options.language, catalogsBesideProgram);

  // The recorders are chosen before the window scans the drives.
  auto relay = std::make_shared<DeviceEventRelay>();
  platform::DeviceMonitor::Callback onArrival = RelayTo(relay, true);
  platform::DeviceMonitor::Callback onRemoval = RelayTo(relay, false);
  platform::RecorderSelection selection =
      select ? select(std::move(onArrival), std::move(onRemoval))
             : platform::install_recorder_selection(model_names(), std::move(onArrival), std::move(onRemoval));
  if (!selection.error.empty()) wxLogWarning("%s", wxString::FromUTF8(selection.error.c_str()));

  auto* frame = new wxMainFrame(kMainWindowTitle, locale, options.settingsMode);
  relay->frame = frame;
  frame->AdoptDeviceMonitor(std::move(selection.monitor));
  frame->Show(true);
  InstallSoakHookIfAsked(frame);
  return frame;
}

wxMovraPlayback::wxMovraPlayback() = default;

wxMovraPlayback::~wxMovraPlayback() = default;

bool wxMovraPlayback::Initialize(int& argc, wxChar** argv) {
  const bool started = wxApp::Initialize(argc, argv);
  startup_tuning::RestoreGlSetting();
  return started;
}

bool wxMovraPlayback::OnInit() {
  // A simulator that cannot be what was asked for is not started at all.
  const platform::SimulatorChoice simulator = platform::read_simulator_choice(model_names());
  if (!simulator.error.empty()) {
    std::fprintf(stderr, "BrelvoWidget: %s\n", simulator.error.c_str());
    return false;
  }
  wxMainFrame* frame = StartProgram(platform::config_path(), {}, CatalogFolderBesideProgram());
  if (std::getenv("BRELVO_EXIT_AT_FIRST_IDLE") != nullptr) SayFirstIdle(frame, true);
  else if (std::getenv("BRELVO_SAY_FIRST_IDLE") != nullptr) SayFirstIdle(frame, false);
  return true;
}
