// The application: reads the stored language and settings mode, sets up the
// locale and the message catalog of that language, picks the recorders to
// talk to (real drives or the simulated one) and opens the main window.
//
// The start-up is split into functions so that tests and benchmarks run the
// very same steps in-process; wxMovraPlayback::OnInit only calls StartProgram.
#pragma once

#include <wx/app.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/device_monitor.h"
#include "platform/recorder_selection.h"

class wxLocale;
class wxMainFrame;

// Language used when none is stored.
inline constexpr char kDefaultLanguage[] = "en_US";
// Folder of the message catalogs, relative to the current directory; a
// catalog lies in <folder>/<code>/<code>.mo.
inline constexpr char kCatalogFolder[] = "./lang";
// The main window's title (not translated).
inline constexpr char kMainWindowTitle[] = "Brelvo Widget";

// What start-up takes from the stored configuration.
struct StoredOptions {
  wxString language = kDefaultLanguage;
  std::int32_t settingsMode = 0;  // kSettingsModeExpress or kSettingsModeCustom
};

// Reads CurrentLanguage and CurrentSettingsMode from the configuration file.
// A missing or unreadable file or value keeps the default; a language other
// than the seven the Option page offers (an empty one too) is the default; a
// stored mode other than 0 or 1 is taken as 0.
StoredOptions ReadStoredOptions(const std::string& configPath);

// A locale for the language, with "./lang" as a catalog prefix, then
// besideProgram (when given), and the catalog named after the language code
// added. A language the toolkit or the system does not know is logged as a
// warning, a missing catalog as an error; neither stops anything. Never null.
wxLocale* CreateProgramLocale(const wxString& language, const wxString& besideProgram = wxString());

// The "lang" folder beside the running program's executable.
wxString CatalogFolderBesideProgram();

// Builds the recorder selection with the device callbacks given: by default
// the one the environment asks for (BRELVO_SIMULATOR, see
// platform/recorder_selection.h). Tests hand in their own simulated drives.
using RecorderSelector = std::function<platform::RecorderSelection(platform::DeviceMonitor::Callback on_arrival,
                                                                   platform::DeviceMonitor::Callback on_removal)>;

// The whole start-up: reads the configuration at configPath, sets up locale
// and catalog, installs the recorder selection, builds the main window, hands
// it the started device monitor and shows it. Problems are logged; the
// window is always made. The window owns everything; close it to end.
// Catalogs not in "./lang" are looked for in catalogsBesideProgram.
wxMainFrame* StartProgram(const std::string& configPath, const RecorderSelector& select = {},
                          const wxString& catalogsBesideProgram = wxString());

class wxMovraPlayback : public wxApp {
 public:
  wxMovraPlayback();
  ~wxMovraPlayback() override;

  // Starts the toolkit, then takes back what main() set up for its start
  // (startup_tuning.h).
  bool Initialize(int& argc, wxChar** argv) override;
  // Runs the start-up; always true, so the main loop always runs.
  bool OnInit() override;
};
