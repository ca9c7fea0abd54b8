// The whole program as a user meets it: the real start-up runs in-process
// with a configuration file of the test's own, simulated drives and the
// device monitor's simulated plug and pull notifications.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/datectrl.h>
#include <wx/timectrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/testing.h>
#include <wx/weakref.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_module_bridge.h"
#include "app/main_frame.h"
#include "app/message_boxes.h"
#include "device/device_state.h"
#include "device/dvr_interface.h"
#include "device/model_table.h"
#include "device/module.h"
#include "device/scsi.h"
#include "pages/app_pageOption.h"
#include "pages/app_pageTime.h"
#include "pages/profiles/app_pageProfilesList.h"
#include "widgets/layout_DateTimePicker.h"
#include "pages/settings/settings_rows_page.h"
#include "platform/config_store.h"
#include "platform/device_monitor.h"
#include "platform/folder_opener.h"
#include "platform/simulated_recorder.h"
#include "schedule/schedule_packet.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/program_fixture.h"
#include "widgets/layout_Banner.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

using platform::SimulatedDrives;
using platform::SimulatedRecorder;
using gui_test::Click;
using gui_test::ReadFile;
using gui_test::ScopedTimeZone;
using gui_test::SeenDialog;
using gui_test::Utf8;
using gui_test::kLongWaitMs;

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

int ThreadCount() { return static_cast<int>(FolderNames("/proc/self/task").size()); }

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A message box the test expects: answered with OK, its texts and the status
// text at that moment noted.
class RecordBox : public wxExpectModalBase<wxMessageDialog, RecordBox> {
 public:
  RecordBox(SeenDialog* seen, std::function<std::string()> status) : seen_(seen), status_(std::move(status)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    seen_->caption = Utf8(dialog->GetCaption());
    seen_->message = Utf8(dialog->GetMessage());
    seen_->status = status_();
    return wxID_OK;
  }

 private:
  SeenDialog* seen_;
  std::function<std::string()> status_;
};

// A control's selection event, as the toolkit sends it after a user's choice.
void SendCommand(wxWindow* control, wxEventType type, int selection = 0) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  event.SetInt(selection);
  control->GetEventHandler()->ProcessEvent(event);
}

// A date picked on the picker: its value, then its change event.
void PickDate(layout_DatePicker* picker, const wxDateTime& date) {
  picker->SetValue(date);
  wxDateEvent changed(picker, picker->GetValue(), wxEVT_DATE_CHANGED);
  picker->GetEventHandler()->ProcessEvent(changed);
}

class ProgramTest : public gui_test::ProgramFixture<::testing::Test> {
 protected:
  layout_Page* page(int id) const { return frame()->GetPage(id); }
  layout_Page* current() const { return page(frame()->GetCurrentPage()); }
  app_pageTime* timePage() const { return dynamic_cast<app_pageTime*>(page(kPageTime)); }
  app_pageOption* optionPage() const { return dynamic_cast<app_pageOption*>(page(kPageOption)); }

  void ClickTab(int index) { Click(frame()->GetTab(index)); }
  void ClickSync() { Click(frame()->GetSyncButton()); }

  std::vector<int> PageStates() const {
    std::vector<int> states;
    for (int id = 0; id < kPageCount; ++id) states.push_back(page(id)->GetState());
    return states;
  }
};

TEST_F(ProgramTest, WithoutConfigurationStartsInEnglishExpressModeOnTheDateTimePageDisconnected) {
  ASSERT_FALSE(Exists(configPath_));
  Start();
  EXPECT_EQ(Utf8(frame()->GetTitle()), "Brelvo Widget");
  EXPECT_TRUE(frame()->IsShown());
  EXPECT_EQ(Utf8(frame()->GetLocale()->GetCanonicalName()), "en_US");
  EXPECT_FALSE(frame()->IsCompactVariant());
  EXPECT_EQ(Utf8(frame()->GetTab(kTabDateTime)->GetCaption()), "Date Time");
  EXPECT_EQ(frame()->GetSettingsMode(), kSettingsModeExpress);
  EXPECT_EQ(frame()->GetCurrentPage(), kPageTime);
  EXPECT_TRUE(frame()->GetTab(kTabDateTime)->IsSelected());
  EXPECT_EQ(StatusText(), "DVR Disconnected");
  EXPECT_FALSE(page(kPageTime)->GetPanel()->IsEnabled());
  EXPECT_TRUE(page(kPageTime)->GetPanel()->IsShown());
  EXPECT_EQ(Utf8(frame()->GetSyncButton()->GetCaption()), "Sync Date Time to DVR");
  EXPECT_EQ(frame()->GetTab(kTabSettings)->GetPageId(), kPageProfilesK48);
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "");
  EXPECT_EQ(frame()->GetBanner()->GetFirmwareText(), "");
  EXPECT_EQ(PageStates(), std::vector<int>(kPageCount, kPageDisconnected));
  // An English start without a catalog is no problem worth a word.
  EXPECT_FALSE(log_->HasProblems()) << log_->All();
  // The window cannot be resized or maximised.
  EXPECT_EQ(frame()->GetWindowStyleFlag() & (wxRESIZE_BORDER | wxMAXIMIZE_BOX), 0);
  EXPECT_EQ(frame()->GetClientSize(), wxSize(kMainClientWidth, kMainClientHeight));

  // The Settings tab leads to the (disabled) Profiles page of model id 1.
  ClickTab(kTabSettings);
  EXPECT_EQ(frame()->GetCurrentPage(), kPageProfilesK48);
  EXPECT_TRUE(page(kPageProfilesK48)->GetPanel()->IsShown());
  EXPECT_FALSE(page(kPageProfilesK48)->GetPanel()->IsEnabled());
  EXPECT_FALSE(page(kPageTime)->GetPanel()->IsShown());
  EXPECT_TRUE(frame()->GetTab(kTabSettings)->IsSelected());
  EXPECT_FALSE(frame()->GetTab(kTabDateTime)->IsSelected());
  EXPECT_EQ(StatusText(), "DVR Disconnected");
}

struct StoredCase {
  const char* name;
  const char* config;  // null: no file
  int settingsPage;    // where the Settings tab leads for model id 1
  const char* locale;
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredOptionsTest : public ProgramTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredOptionsTest, StoredModeAndLanguagePickTheSettingsPageAndLocale) {
  const StoredCase& c = GetParam();
  if (c.config != nullptr) WriteFile(configPath_, c.config);
  Start();
  EXPECT_EQ(frame()->GetTab(kTabSettings)->GetPageId(), c.settingsPage);
  EXPECT_EQ(Utf8(frame()->GetLocale()->GetCanonicalName()), c.locale);
  ClickTab(kTabSettings);
  EXPECT_EQ(frame()->GetCurrentPage(), c.settingsPage);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, StoredOptionsTest,
    ::testing::Values(
        StoredCase{"NoFile", nullptr, kPageProfilesK48, "en_US"},
        StoredCase{"ExpressMode", "CurrentSettingsMode=number:0\n", kPageProfilesK48, "en_US"},
        StoredCase{"CustomMode", "CurrentSettingsMode=number:1\n", kPageSettingsK48, "en_US"},
        // Neither of the two modes: taken as Express.
        StoredCase{"ModeSeven", "CurrentSettingsMode=number:7\n", kPageProfilesK48, "en_US"},
        StoredCase{"EmptyLanguage", "CurrentLanguage=text:\nCurrentSettingsMode=number:1\n", kPageSettingsK48,
                   "en_US"},
        // Types are not checked: a text "1" reads as the number.
        StoredCase{"ModeAsText", "CurrentSettingsMode=text:1\n", kPageSettingsK48, "en_US"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// Puts the build's German catalog where "./lang" finds it.
bool InstallGermanCatalog(const std::string& dir) {
#ifdef BRELVO_CATALOG_DIR
  const std::string source = std::string(BRELVO_CATALOG_DIR) + "/de_DE/de_DE.mo";
  if (!Exists(source)) return false;
  ::mkdir((dir + "/lang").c_str(), 0755);
  ::mkdir((dir + "/lang/de_DE").c_str(), 0755);
  WriteFile(dir + "/lang/de_DE/de_DE.mo", ReadFile(source));
  return true;
#else
  (void)dir;
  return false;
#endif
}

TEST_F(ProgramTest, GermanWithItsCatalogShowsGermanTextsInTheCompactVariant) {
  ASSERT_TRUE(InstallGermanCatalog(dir_)) << "the build's catalog is missing";
  WriteFile(configPath_, "CurrentLanguage=text:de_DE\nCurrentSettingsMode=number:0\n");
  Start();
  EXPECT_EQ(Utf8(frame()->GetLocale()->GetCanonicalName()), "de_DE");
  EXPECT_TRUE(frame()->IsCompactVariant());
  EXPECT_FALSE(log_->Has(wxLOG_Error, "catalog")) << log_->All();
  EXPECT_EQ(StatusText(), "DVR getrennt");
  EXPECT_EQ(Utf8(frame()->GetTab(kTabDateTime)->GetCaption()), "Uhrzeit");
  EXPECT_EQ(Utf8(frame()->GetTab(kTabFolder)->GetCaption()), "Ordner");
  EXPECT_EQ(Utf8(frame()->GetSyncButton()->GetCaption()), "Uhrzeit zum DVR senden");
  EXPECT_EQ(Utf8(frame()->GetMessageBoxes()->box(kBoxNoCard)->GetCaption()), "Warnung!!");
  // The empty texts stay empty, not the catalog's header.
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "");

  SeenDialog box;
  wxTEST_DIALOG(ClickTab(kTabFolder), RecordBox(&box, [this] { return StatusText(); }));
  EXPECT_EQ(box.caption, "Information");
  EXPECT_EQ(box.message, "Der DVR ist nicht verbunden.");
}

// The compact variant exists for these languages' longer texts: they must
// fit their tab, the status box and the status row.
TEST_F(ProgramTest, GermanTextsFitTabsStatusBoxAndStatusRow) {
  ASSERT_TRUE(InstallGermanCatalog(dir_));
  WriteFile(configPath_, "CurrentLanguage=text:de_DE\n");
  Start();
  PlugAndWait(SimulatedRecorder("K53"), "DVR verbunden");
  wxClientDC dc(frame());
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const int captionRight[kTabCount] = {65, 65, 60, 60};  // by tab index
  for (int tab = 0; tab < kTabCount; ++tab) {
    EXPECT_LE(dc.GetTextExtent(frame()->GetTab(tab)->GetCaption()).x, captionRight[tab])
        << Utf8(frame()->GetTab(tab)->GetCaption());
  }
  wxFont statusFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  statusFont.SetPointSize(9);
  dc.SetFont(statusFont.Bold());
  const int statusRoom = 235 - 44;
  for (int state : {kPageConnected, kPageDisconnected, kPageNoCard}) {
    EXPECT_LE(dc.GetTextExtent(frame()->GetStatus()->GetText(state)).x, statusRoom);
  }
  for (int id : {kPageTime, kPageOption, kPageProfilesK53, kPageSettingsK53}) {
    for (const wxString& text : {page(id)->GetSyncedText(), page(id)->GetNotSyncedText()}) {
      EXPECT_LE(dc.GetTextExtent(text).x, statusRoom) << Utf8(text);
    }
  }
  // The sync button with each caption stays clear of the right border.
  const int rowRight = frame()->GetClientSize().x - 15;
  for (int tab : {kTabSettings, kTabOption, kTabDateTime}) {
    ClickTab(tab);
    gui_test::WaitFor([&] { return frame()->GetSyncButton()->GetSize() ==
                                   frame()->GetSyncButton()->ComputeFittedSize(); }, 2000);
    gui_test::Yield();
    const wxRect button = frame()->GetSyncButton()->GetRect();
    EXPECT_EQ(button.GetSize(), frame()->GetSyncButton()->ComputeFittedSize());
    EXPECT_LE(button.GetRight() + 1, rowRight) << Utf8(frame()->GetSyncButton()->GetCaption());
    EXPECT_GE(button.GetLeft(), frame()->GetStatus()->GetRect().GetRight() + 1);
  }
}

TEST_F(ProgramTest, CatalogBesideTheProgramIsFoundWhenStartedFromAnotherFolder) {
  // The current folder has no "./lang"; a folder of the test's own stands for
  // the one beside the executable.
  const std::string program = dir_ + "/program";
  ::mkdir(program.c_str(), 0755);
  ASSERT_TRUE(InstallGermanCatalog(program));
  WriteFile(configPath_, "CurrentLanguage=text:de_DE\n");
  Start(wxString::FromUTF8(program + "/lang"));
  EXPECT_FALSE(log_->Has(wxLOG_Error, "catalog")) << log_->All();
  EXPECT_EQ(StatusText(), "DVR getrennt");
  EXPECT_EQ(Utf8(frame()->GetTab(kTabDateTime)->GetCaption()), "Uhrzeit");
}

TEST_F(ProgramTest, GermanWithoutItsCatalogLogsTheCatalogErrorAndStaysEnglishInTheCompactVariant) {
  WriteFile(configPath_, "CurrentLanguage=text:de_DE\n");
  Start();
  const wxLanguageInfo* german = wxLocale::FindLanguageInfo("de_DE");
  ASSERT_NE(german, nullptr);
  wxString name = german->GetLocaleName();
  if (name.empty()) name = german->CanonicalName;
  EXPECT_TRUE(log_->Has(wxLOG_Error, "Couldn't find/load the catalog for locale '" + Utf8(name) + "'."))
      << log_->All();
  EXPECT_EQ(Utf8(frame()->GetLocale()->GetCanonicalName()), "de_DE");
  EXPECT_TRUE(frame()->IsCompactVariant());
  EXPECT_EQ(StatusText(), "DVR Disconnected");
  EXPECT_EQ(Utf8(frame()->GetTab(kTabDateTime)->GetCaption()), "Date Time");
  EXPECT_TRUE(catcher_->seen.empty());
}

struct UnknownLanguageCase {
  const char* name;
  const char* config;
  const char* line;  // where the warning points, as it begins
};

void PrintTo(const UnknownLanguageCase& c, std::ostream* os) { *os << c.name; }

class UnknownLanguageTest : public ProgramTest, public ::testing::WithParamInterface<UnknownLanguageCase> {};

// A code that is none of the seven is the file's fault, not the system's:
// one warning on stderr, no box, and the program in English.
TEST_P(UnknownLanguageTest, IsOneWarningOnStderrAndTheProgramRunsInEnglishWithoutABox) {
  const UnknownLanguageCase& c = GetParam();
  WriteFile(configPath_, c.config);
  {
    // The program's own log target, which shows problems in a box when the
    // log is flushed at idle time; the fixture notes every box.
    wxLogChain shown(new wxLogGui);
    ::testing::internal::CaptureStderr();
    Start();
    wxLog::FlushActive();
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string warning = "warning: " + configPath_ + ":" + c.line;
    EXPECT_NE(said.find(warning), std::string::npos) << said;
    EXPECT_NE(said.find("; it is en_US (the default)\n", said.find(warning)), std::string::npos) << said;
    EXPECT_EQ(said.find(configPath_), said.rfind(configPath_)) << said;  // once
  }
  EXPECT_TRUE(catcher_->seen.empty()) << catcher_->seen.front().caption << ": " << catcher_->seen.front().message;
  EXPECT_FALSE(log_->HasProblems()) << log_->All();
  EXPECT_EQ(Utf8(frame()->GetLocale()->GetCanonicalName()), "en_US");
  EXPECT_FALSE(frame()->IsCompactVariant());
  EXPECT_EQ(StatusText(), "DVR Disconnected");
  EXPECT_EQ(Utf8(frame()->GetTab(kTabDateTime)->GetCaption()), "Date Time");
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, UnknownLanguageTest,
    ::testing::Values(
        // Not a code the toolkit knows.
        UnknownLanguageCase{"NoCode", "CurrentLanguage=text:../../xx\n", "1: cannot read CurrentLanguage from"},
        // Known to the toolkit, but not offered.
        UnknownLanguageCase{"OtherLanguage", "# note\nCurrentLanguage=pt_BR\n", "2: cannot read CurrentLanguage"},
        // Codes compare exactly, as the Option page compares them.
        UnknownLanguageCase{"OtherCase", "CurrentLanguage=text:de_de\nCurrentSettingsMode=number:1\n",
                            "1: cannot read CurrentLanguage"}),
    [](const ::testing::TestParamInfo<UnknownLanguageCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, PluggedK53IsShownOnEveryPageAndTheSettingsTabLeadsToItsPage) {
  SimulatedRecorder recorder("K53", "2.4.1");
  // 2011-07-01 10:00:00 UTC, one hour east, no summer time.
  SimulatedRecorder::ClockPage clock{};
  PutU32(clock.data(), 1309514400u);
  PutU32(clock.data() + 4, 3600u);
  recorder.set_clock_running(false);  // the snapshot shows the time set
  recorder.set_clock_page(clock);
  Start();
  PlugAndWait(recorder);
  EXPECT_EQ(PageStates(), std::vector<int>(kPageCount, kPageConnected));
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "K53");
  EXPECT_EQ(frame()->GetBanner()->GetFirmwareText(), "2.4.1");
  EXPECT_EQ(frame()->GetTab(kTabSettings)->GetPageId(), kPageProfilesK53);
  // The first read connects; it does not mark the page synced.
  EXPECT_EQ(frame()->GetCurrentPage(), kPageTime);
  EXPECT_TRUE(page(kPageTime)->GetPanel()->IsEnabled());
  // The recorder's clock as read, in its own zone.
  EXPECT_EQ(Utf8(timePage()->GetSnapshotDateText()->GetLabel()), "01 Jul, 2011");
  EXPECT_EQ(Utf8(timePage()->GetSnapshotTimeText()->GetLabel()), "11:00:00");

  ClickTab(kTabSettings);
  EXPECT_EQ(frame()->GetCurrentPage(), kPageProfilesK53);
  EXPECT_TRUE(page(kPageProfilesK53)->GetPanel()->IsShown());
  EXPECT_TRUE(page(kPageProfilesK53)->GetPanel()->IsEnabled());
  EXPECT_EQ(StatusText(), "DVR Connected");
  EXPECT_EQ(Utf8(frame()->GetSyncButton()->GetCaption()), "Sync Settings to DVR");

  // Clicking the tab of the page shown changes nothing.
  int id = kPageProfilesK53;
  frame()->OnTabClicked(&id);
  EXPECT_EQ(frame()->GetCurrentPage(), kPageProfilesK53);
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(ProgramTest, AnotherModelPlugedInWhileAModelPageIsShownReplacesIt) {
  Start();
  PlugAndWait(SimulatedRecorder("K53"));
  ClickTab(kTabSettings);
  ASSERT_EQ(frame()->GetCurrentPage(), kPageProfilesK53);
  Pull();
  ASSERT_TRUE(WaitForStatus("DVR Disconnected"));
  // Without a recorder the Settings tab is back on model id 1's page.
  EXPECT_EQ(frame()->GetCurrentPage(), kPageProfilesK48);
  PlugAndWait(SimulatedRecorder("K54"));
  EXPECT_EQ(frame()->GetCurrentPage(), kPageProfilesK54);
  EXPECT_TRUE(page(kPageProfilesK54)->GetPanel()->IsShown());
  EXPECT_FALSE(page(kPageProfilesK48)->GetPanel()->IsShown());
}

TEST_F(ProgramTest, SyncingTheClockWritesThePcTimeWithTheStandardOffset) {
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  Start();
  SimulatedRecorder recorder("K53");
  recorder.set_clock_running(false);  // it keeps the time written
  PlugAndWait(recorder);
  ASSERT_EQ(frame()->GetCurrentPage(), kPageTime);
  const std::int64_t before = now_as_standard_time();
  ClickSync();
  ASSERT_TRUE(WaitForStatus("Date Time Updated")) << StatusText();
  const std::int64_t after = now_as_standard_time();
  EXPECT_EQ(page(kPageTime)->GetState(), kPageSynced);
  const auto clock = drives_->recorder('E')->clock_page();
  const std::int64_t written = U32(clock.data());
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);
  EXPECT_EQ(static_cast<std::int32_t>(U32(clock.data() + 4)), 3600);
  EXPECT_EQ(U32(clock.data() + 8), 0u);
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(ProgramTest, RefusedCustomYearShowsTheBoxAndWritesNothing) {
  ScopedTimeZone zone("UTC0");
  SimulatedRecorder recorder("K53");
  const std::string root = dir_ + "/recorder";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/Movra").c_str(), 0755), 0);
  WriteFile(root + "/Movra/Movra_20300101_000000.avi", "x");
  recorder.set_root(root);
  Start();
  PlugAndWait(recorder);
  drives_->recorder('E')->clear_log();

  app_pageTime* time = timePage();
  ASSERT_NE(time, nullptr);
  time->GetCustomRadio()->SetValue(true);
  SendCommand(time->GetCustomRadio(), wxEVT_RADIOBUTTON);
  // Choosing the source alone is no unsynced change.
  EXPECT_EQ(StatusText(), "DVR Connected");
  EXPECT_TRUE(time->GetDatePicker()->IsEnabled());
  // The time picker raises its own kind of change event.
  wxDateEvent timeChanged(time->GetTimePicker(), wxDateTime::Now(), wxEVT_TIME_CHANGED);
  time->GetTimePicker()->GetEventHandler()->ProcessEvent(timeChanged);
  EXPECT_EQ(StatusText(), "Custom Time Not Sync");
  PickDate(time->GetDatePicker(), wxDateTime(1, wxDateTime::Jun, 2030, 12, 0, 0));
  EXPECT_EQ(StatusText(), "Custom Time Not Sync");

  SeenDialog box;
  wxTEST_DIALOG(ClickSync(), RecordBox(&box, [this] { return StatusText(); }));
  EXPECT_EQ(box.message, kMessageTable[kBoxCustomDateRange].message);
  // Nothing was renamed.
  EXPECT_EQ(FolderNames(root + "/Movra"), std::vector<std::string>{"Movra_20300101_000000.avi"});

  // The PC time goes through afterwards; by then a write of the refused sync
  // would have reached the recorder before it.
  time->GetPcRadio()->SetValue(true);
  SendCommand(time->GetPcRadio(), wxEVT_RADIOBUTTON);
  ClickSync();
  ASSERT_TRUE(WaitForStatus("Date Time Updated")) << StatusText();
  int clockWrites = 0;
  for (const platform::SimulatedCommand& c : drives_->recorder('E')->commands()) {
    if (c.opcode == 0x15 && c.page == kPageClock) ++clockWrites;
  }
  EXPECT_EQ(clockWrites, 1);
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(ProgramTest, RecorderWithoutCardShowsTheBoxThenDisconnected) {
  Start();
  SimulatedRecorder recorder("K53");
  recorder.set_card_present(false);
  SeenDialog box;
  wxTEST_DIALOG(
      {
        Plug(recorder);
        EXPECT_TRUE(gui_test::WaitFor([&] { return !box.message.empty(); }, kLongWaitMs));
      },
      RecordBox(&box, [this] { return StatusText(); }));
  EXPECT_EQ(box.caption, "Warning!!");
  EXPECT_EQ(box.message, kMessageTable[kBoxNoCard].message);
  EXPECT_EQ(box.status, "No SD Card Detected");
  EXPECT_TRUE(WaitForStatus("DVR Disconnected"));
  EXPECT_EQ(PageStates(), std::vector<int>(kPageCount, kPageDisconnected));
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "");
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(ProgramTest, PulledRecorderLeavesEveryPageDisconnected) {
  Start();
  PlugAndWait(SimulatedRecorder("K53", "3.0"));
  ClickTab(kTabOption);
  Pull();
  ASSERT_TRUE(WaitForStatus("DVR Disconnected"));
  EXPECT_EQ(PageStates(), std::vector<int>(kPageCount, kPageDisconnected));
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "");
  EXPECT_EQ(frame()->GetBanner()->GetFirmwareText(), "");
  EXPECT_EQ(frame()->GetTab(kTabSettings)->GetPageId(), kPageProfilesK48);
  EXPECT_EQ(frame()->GetDeviceState().drive_letter, 0);
  // The Option page stays usable.
  EXPECT_EQ(frame()->GetCurrentPage(), kPageOption);
  EXPECT_TRUE(page(kPageOption)->GetPanel()->IsEnabled());
}

// A page first needed late comes up as if it had been there all along: in
// the state every page is in, hidden, showing nothing of its own meanwhile.
TEST_F(ProgramTest, PagesFirstNeededLateTakeTheStateOfEveryPage) {
  Start();
  PlugAndWait(SimulatedRecorder("K53", "3.0"));
  ClickTab(kTabOption);
  ClickSync();
  ASSERT_EQ(StatusText(), "Option Saved");
  for (int id : {kPageSettingsTRQ01, kPageProfilesKTV86, kPageSettingsDELVOR38C}) {
    layout_Page* late = page(id);
    ASSERT_NE(late, nullptr) << id;
    EXPECT_EQ(late->GetState(), kPageConnected) << id;
    EXPECT_FALSE(late->GetPanel()->IsShown()) << id;
    EXPECT_EQ(StatusText(), "Option Saved") << id;
  }
  ClickTab(kTabDateTime);
  Pull();
  ASSERT_TRUE(WaitForStatus("DVR Disconnected"));
  for (int id : {kPageSettingsK47, kPageProfilesWEF581}) {
    layout_Page* late = page(id);
    ASSERT_NE(late, nullptr) << id;
    EXPECT_EQ(late->GetState(), kPageDisconnected) << id;
    late->Activate();
    EXPECT_FALSE(late->GetPanel()->IsEnabled()) << id;
    late->Deactivate();
  }
  // Shown through its tab, a page built now reads like any other.
  ClickTab(kTabOption);
  EXPECT_EQ(frame()->GetCurrentPage(), kPageOption);
  EXPECT_EQ(StatusText(), "DVR Disconnected");
  EXPECT_EQ(Utf8(frame()->GetSyncButton()->GetCaption()), "Save Option");
}

TEST_F(ProgramTest, FolderTabWithoutRecorderTellsDisconnected) {
  std::vector<std::vector<std::string>> started;
  platform::ScopedFolderLauncher launcher([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  Start();
  SeenDialog box;
  wxTEST_DIALOG(ClickTab(kTabFolder), RecordBox(&box, [this] { return StatusText(); }));
  EXPECT_EQ(box.caption, "Information");
  EXPECT_EQ(box.message, "DVR disconnected.");
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(frame()->GetCurrentPage(), kPageTime);
  EXPECT_FALSE(frame()->GetTab(kTabFolder)->IsSelected());
}

TEST_F(ProgramTest, FolderTabWithRecorderOpensItsRootAsOneArgument) {
  std::vector<std::vector<std::string>> started;
  platform::ScopedFolderLauncher launcher([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  // A root whose name a shell would take apart.
  const std::string root = dir_ + "/rec $(touch pwned); x";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  SimulatedRecorder recorder("K53");
  recorder.set_root(root);
  Start();
  PlugAndWait(recorder);
  ClickTab(kTabFolder);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{platform::kFolderOpenCommand, root}));
  EXPECT_EQ(frame()->GetCurrentPage(), kPageTime);
  EXPECT_EQ(StatusText(), "DVR Connected");
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(ProgramTest, OptionSaveWithNewLanguageStoresItAndTellsOfTheRestartOnce) {
  WriteFile(configPath_, "CurrentLanguage=text:en_US\nCurrentSettingsMode=number:0\n");
  Start();
  ClickTab(kTabOption);
  ASSERT_EQ(frame()->GetCurrentPage(), kPageOption);
  EXPECT_TRUE(page(kPageOption)->GetPanel()->IsEnabled());
  EXPECT_EQ(Utf8(frame()->GetSyncButton()->GetCaption()), "Save Option");
  app_pageOption* option = optionPage();
  ASSERT_NE(option, nullptr);
  option->GetLanguageBox()->SetSelection(4);  // Deutsch
  SendCommand(option->GetLanguageBox(), wxEVT_COMBOBOX, 4);
  EXPECT_EQ(StatusText(), "Option Not Saved");

  SeenDialog box;
  wxTEST_DIALOG(ClickSync(), RecordBox(&box, [this] { return StatusText(); }));
  EXPECT_EQ(box.message, kMessageTable[kBoxOptionSaved].message);
  EXPECT_EQ(StatusText(), "Option Saved");
  platform::ConfigStore store;
  ASSERT_TRUE(store.open(platform::ConfigAccess::kQuery, configPath_));
  EXPECT_EQ(store.query_text(platform::kConfigCurrentLanguage), std::optional<std::string>("de_DE"));
  EXPECT_EQ(store.query_number(platform::kConfigCurrentSettingsMode), std::optional<std::uint32_t>(0));

  // Saved again unchanged: no box.
  ClickSync();
  EXPECT_TRUE(catcher_->seen.empty());
  EXPECT_EQ(StatusText(), "Option Saved");
  // The running language does not change before the next start.
  EXPECT_EQ(Utf8(frame()->GetLocale()->GetCanonicalName()), "en_US");
}

TEST_F(ProgramTest, OptionSaveWithNewModeTurnsTheSettingsTabToTheOtherPageKind) {
  WriteFile(configPath_, "CurrentLanguage=text:en_US\nCurrentSettingsMode=number:0\n");
  Start();
  PlugAndWait(SimulatedRecorder("K53"));
  ClickTab(kTabOption);
  app_pageOption* option = optionPage();
  ASSERT_NE(option, nullptr);
  option->GetModeBox()->SetSelection(1);  // Custom Mode
  SendCommand(option->GetModeBox(), wxEVT_COMBOBOX, 1);
  EXPECT_EQ(StatusText(), "Option Not Saved");
  ClickSync();
  EXPECT_EQ(StatusText(), "Option Saved");
  EXPECT_EQ(frame()->GetSettingsMode(), kSettingsModeCustom);
  EXPECT_EQ(frame()->GetTab(kTabSettings)->GetPageId(), kPageSettingsK53);
  platform::ConfigStore store;
  ASSERT_TRUE(store.open(platform::ConfigAccess::kQuery, configPath_));
  EXPECT_EQ(store.query_number(platform::kConfigCurrentSettingsMode), std::optional<std::uint32_t>(1));
  // Same language: no restart box.
  EXPECT_TRUE(catcher_->seen.empty());

  ClickTab(kTabSettings);
  EXPECT_EQ(frame()->GetCurrentPage(), kPageSettingsK53);
  EXPECT_EQ(StatusText(), "DVR Connected");
}

TEST_F(ProgramTest, OptionSaveWithoutConfigurationCreatesItAndTakesTheMode) {
  Start();
  ClickTab(kTabOption);
  app_pageOption* option = optionPage();
  ASSERT_NE(option, nullptr);
  option->GetModeBox()->SetSelection(1);
  SendCommand(option->GetModeBox(), wxEVT_COMBOBOX, 1);
  ClickSync();
  EXPECT_EQ(StatusText(), "Option Saved");
  EXPECT_EQ(frame()->GetTab(kTabSettings)->GetPageId(), kPageSettingsK48);
  EXPECT_EQ(ReadFile(configPath_), "CurrentLanguage=text:en_US\nCurrentSettingsMode=number:1\n");
}

TEST_F(ProgramTest, ClosingWithRecorderConnectedEndsEveryThreadItStarted) {
  // The toolkit starts threads of its own for the program's first windows;
  // count after one run of the program.
  Start();
  Close();
  const int before = ThreadCount();
  const unsigned lateBefore = observer::late_worker_reports();
  Start();
  PlugAndWait(SimulatedRecorder("K53"));
  // Bridge, recorder module and device monitor.
  EXPECT_GE(ThreadCount(), before + 3);
  Close();
  EXPECT_EQ(frame(), nullptr);
  EXPECT_TRUE(gui_test::WaitFor([&] { return ThreadCount() <= before; }, kLongWaitMs))
      << ThreadCount() << " threads, " << before << " before";
  EXPECT_EQ(observer::late_worker_reports(), lateBefore);
}

// The start-up's own recorder selection, from the environment: the simulated
// recorder is there from the start, and the signals pull and plug it.
TEST_F(ProgramTest, SimulatorFromTheEnvironmentIsFoundAndFollowsItsSignals) {
  platform::ScopedDriveAccess restore(platform::current_drive_access());
  ::setenv(platform::kSimulatorVariable, "k54", 1);
  ::setenv(platform::kSimulatorRootVariable, (dir_ + "/simulated").c_str(), 1);
  frame_ = StartProgram(configPath_);
  ::unsetenv(platform::kSimulatorVariable);
  ::unsetenv(platform::kSimulatorRootVariable);
  ASSERT_NE(frame(), nullptr);
  ASSERT_TRUE(WaitForStatus("DVR Connected")) << StatusText();
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "K54");
  EXPECT_EQ(frame()->GetBanner()->GetFirmwareText(), platform::kSimulatorFirmware);
  EXPECT_TRUE(Exists(dir_ + "/simulated/Movra"));

  ::raise(SIGUSR2);
  ASSERT_TRUE(WaitForStatus("DVR Disconnected")) << StatusText();
  ::raise(SIGUSR1);
  ASSERT_TRUE(WaitForStatus("DVR Connected")) << StatusText();
  Close();
}


// Faults of the recorder as the user meets them: a sync whose write fails
// keeps the user's choices and says so; a read that fails shows nothing.
using Fault = SimulatedRecorder::Fault;

// Clicks sync and answers the one box the recorder's reply brings.
class FaultProgramTest : public ProgramTest {
 protected:
  SeenDialog SyncExpectingBox() {
    SeenDialog box;
    wxTEST_DIALOG(
        {
          ClickSync();
          EXPECT_TRUE(gui_test::WaitFor([&] { return !box.message.empty(); }, kLongWaitMs));
        },
        RecordBox(&box, [this] { return StatusText(); }));
    return box;
  }
};

SimulatedRecorder::Block OldSettings() {
  SimulatedRecorder::Block b;
  b.fill(0xFF);
  b[kSettingAutoOnOff] = kAutoOnOffScheduled;
  return b;
}

SimulatedRecorder OldK53() {
  SimulatedRecorder recorder("K53", "1.0");
  recorder.set_clock_running(false);
  recorder.set_settings(OldSettings());
  for (std::uint8_t b = 0; b < 3; ++b) {
    SimulatedRecorder::Block block;
    block.fill(0);
    block[0] = 3;
    block[1] = b;
    block[6] = 1;  // its first slot records
    recorder.set_schedule_block(b, block);
  }
  return recorder;
}

struct FailedSyncCase {
  const char* what;
  Fault fault;
  std::uint8_t page;
  int block;               // schedule block written, -1 for other pages
  const char* box;         // the box the user sees
  const char* status;      // the status afterwards
  bool newSettingsHeld;    // what the recorder holds
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const FailedSyncCase& c, std::ostream* os) { *os << c.what; }

class FailedSyncTest : public FaultProgramTest, public ::testing::WithParamInterface<FailedSyncCase> {};

TEST_P(FailedSyncTest, SyncWhoseWriteFailsIsNeverShownAsSaved) {
  const FailedSyncCase& c = GetParam();
  WriteFile(configPath_, "CurrentLanguage=text:en_US\nCurrentSettingsMode=number:1\n");
  SimulatedRecorder recorder = OldK53();
  Start();
  PlugAndWait(recorder);
  ClickTab(kTabSettings);
  ASSERT_EQ(frame()->GetCurrentPage(), kPageSettingsK53);
  auto* settings = dynamic_cast<app_pageSettingsRows*>(current());
  ASSERT_NE(settings, nullptr);
  // One choice changed, scheduled recording kept.
  SettingChoice& choice = *settings->GetRows().front()->GetChoice(1);
  choice.GetRadio()->SetValue(true);
  SendCommand(choice.GetRadio(), wxEVT_RADIOBUTTON, 1);
  ASSERT_EQ(StatusText(), "Settings Not Sync");
  SettingsRecord chosen;
  settings->CollectSettings(chosen);

  recorder.inject_fault(c.fault, true, c.page, 1, c.block);
  if (c.fault == Fault::kPull) {
    // Every request still queued behind the pulled one also finds no card,
    // so the box may come more than once; it must be the only box.
    ClickSync();
    EXPECT_TRUE(gui_test::WaitFor([&] { return !catcher_->seen.empty(); }, kLongWaitMs));
    EXPECT_TRUE(WaitForStatus(c.status)) << StatusText();
    gui_test::Yield();
    for (const SeenDialog& box : catcher_->seen) EXPECT_EQ(box.message, c.box);
    catcher_->seen.clear();
  } else {
    const SeenDialog box = SyncExpectingBox();
    EXPECT_EQ(box.message, c.box);
    EXPECT_TRUE(WaitForStatus(c.status)) << StatusText();
    gui_test::Yield();
  }
  EXPECT_NE(StatusText(), "Settings Saved");
  if (c.fault != Fault::kPull) {
    // The user's choice is still on the page.
    SettingsRecord shown;
    settings->CollectSettings(shown);
    EXPECT_EQ(shown, chosen);
  }
  EXPECT_EQ(SettingsRecord(recorder.settings()) == chosen, c.newSettingsHeld);
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSyncTest,
    ::testing::Values(
        FailedSyncCase{"SettingsRefused", Fault::kCheckCondition, kPageSettings, -1,
                       kWriteFailedMessage.message, "Settings Not Sync", false},
        FailedSyncCase{"ScheduleBlockFails", Fault::kFail, kPageSchedule, 1, kWriteFailedMessage.message,
                       "Settings Not Sync", true},
        FailedSyncCase{"PulledDuringTheSchedule", Fault::kPull, kPageSchedule, 1,
                       kMessageTable[kBoxNoCard].message, "DVR Disconnected", true}),
    [](const ::testing::TestParamInfo<FailedSyncCase>& info) { return std::string(info.param.what); });

TEST_F(FaultProgramTest, FailedClockWriteKeepsTheCustomTimeNotSynced) {
  SimulatedRecorder recorder = OldK53();
  Start();
  PlugAndWait(recorder);
  const auto oldClock = recorder.clock_page();
  app_pageTime* time = timePage();
  ASSERT_NE(time, nullptr);
  time->GetCustomRadio()->SetValue(true);
  SendCommand(time->GetCustomRadio(), wxEVT_RADIOBUTTON);
  PickDate(time->GetDatePicker(), wxDateTime(1, wxDateTime::Jun, 2020, 12, 0, 0));
  ASSERT_EQ(StatusText(), "Custom Time Not Sync");

  recorder.inject_fault(Fault::kFail, true, kPageClock);
  const SeenDialog box = SyncExpectingBox();
  EXPECT_EQ(box.message, kWriteFailedMessage.message);
  gui_test::Yield();
  EXPECT_EQ(StatusText(), "Custom Time Not Sync");
  EXPECT_EQ(recorder.clock_page(), oldClock);
  EXPECT_EQ(time->GetDatePicker()->GetValue().GetYear(), 2020);
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(FaultProgramTest, RecorderWhoseInfoPageCannotBeReadIsNotShownUntilTheNextDeviceChange) {
  SimulatedRecorder recorder = OldK53();
  // Every try of the first full read fails with CHECK CONDITION.
  recorder.inject_fault(Fault::kCheckCondition, false, kPageInfo, kPageReadAttempts);
  Start();
  Plug(recorder);
  // The recorder was asked, and gave up on.
  EXPECT_TRUE(gui_test::WaitFor([&] { return recorder.requests() >= 1 + kPageReadAttempts; }, kLongWaitMs));
  gui_test::WaitFor([] { return false; }, 300);
  EXPECT_EQ(StatusText(), "DVR Disconnected");
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "");
  EXPECT_EQ(frame()->GetDeviceState().drive_letter, 0);
  // Any device change reads it again.
  monitor_->notify_arrival();
  ASSERT_TRUE(WaitForStatus("DVR Connected")) << StatusText();
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "K53");
  EXPECT_TRUE(catcher_->seen.empty());
}

// ---------------------------------------------------------------------------
// What the page shows after a sync is what the recorder holds, or it says
// "Not Sync": a choice made while the read-back is awaited, a recorder that
// answers GOOD and keeps nothing, schedule replies that name other blocks.

int ScheduleReads(const SimulatedRecorder& recorder, std::uint8_t block) {
  int n = 0;
  for (const platform::SimulatedCommand& c : recorder.commands()) n += c.opcode == 0x1A && c.page == kPageSchedule && c.subpage == block;
  return n;
}

// The K53's three blocks as the recorder holds them.
std::unique_ptr<ScheduleData> StoredSchedule(const SimulatedRecorder& recorder) {
  std::unique_ptr<ScheduleData> schedule;
  for (std::uint8_t b = 0; b < 3; ++b) {
    const auto block = recorder.schedule_block(b);
    if (!block) return nullptr;
    std::uint8_t raw[48];
    std::copy(block->begin(), block->end(), raw);
    apply_schedule_packet(schedule, SchedulePacket::FromBytes(raw));
  }
  return schedule;
}

// What the recorder module and the bridge still have to do is done, and the
// window has it: nothing queued on either side and no event waiting for the
// GUI thread (the bridge asks for a schedule's next block from there), twice
// in a row.
void AwaitQuiet(wxMainFrame* frame) {
  int calm = 0;
  ASSERT_TRUE(gui_test::WaitFor(
      [&] {
        const bool quiet = frame->GetRecorderModule()->queued() == 0 && frame->GetBridge()->queued() == 0 &&
                           !wxTheApp->HasPendingEvents();
        calm = quiet ? calm + 1 : 0;
        return calm >= 2;
      },
      kLongWaitMs));
  gui_test::Yield();
}

// The three kinds of page a sync starts from, driven as the user would:
// Choose(n) makes the n-th of a few different choices.
enum class SyncedPage { kSettings, kProfiles, kDateTime };

class SyncPageTest : public FaultProgramTest {
 protected:
  void Open(SyncedPage kind) {
    kind_ = kind;
    WriteFile(configPath_, kind == SyncedPage::kSettings
                               ? "CurrentLanguage=text:en_US\nCurrentSettingsMode=number:1\n"
                               : "CurrentLanguage=text:en_US\nCurrentSettingsMode=number:0\n");
    Start();
    PlugAndWait(recorder_);
    if (kind == SyncedPage::kDateTime) {
      timePage()->GetCustomRadio()->SetValue(true);
      SendCommand(timePage()->GetCustomRadio(), wxEVT_RADIOBUTTON);
    } else {
      ClickTab(kTabSettings);
      ASSERT_EQ(frame()->GetCurrentPage(), kind == SyncedPage::kSettings ? kPageSettingsK53 : kPageProfilesK53);
    }
  }

  void Choose(int n) {
    switch (kind_) {
      case SyncedPage::kSettings: {
        auto* settings = dynamic_cast<app_pageSettingsRows*>(current());
        // The first row (video quality) from its second choice on.
        SettingChoice& choice = *settings->GetRows().front()->GetChoice(1 + n);
        choice.GetRadio()->SetValue(true);
        SendCommand(choice.GetRadio(), wxEVT_RADIOBUTTON, 1);
        break;
      }
      case SyncedPage::kProfiles: {
        auto* profiles = dynamic_cast<app_pageProfilesList*>(current());
        wxRadioButton* radio = profiles->GetItem(static_cast<std::size_t>(n))->GetRadio();
        radio->SetValue(true);
        SendCommand(radio, wxEVT_RADIOBUTTON, 1);
        break;
      }
      case SyncedPage::kDateTime: {
        PickDate(timePage()->GetDatePicker(), wxDateTime(1, wxDateTime::Jun, 2020 + n, 12, 0, 0));
        break;
      }
    }
  }

  // Which of the choices the page shows, -1 for none of them.
  int Shown() const {
    switch (kind_) {
      case SyncedPage::kSettings:
        return dynamic_cast<app_pageSettingsRows*>(current())->GetRows().front()->GetSelection() - 1;
      case SyncedPage::kProfiles:
        return dynamic_cast<app_pageProfilesList*>(current())->GetCheckedIndex();
      case SyncedPage::kDateTime:
        return timePage()->GetDatePicker()->GetValue().GetYear() - 2020;
    }
    return -1;
  }

  std::string NotSynced() const { return kind_ == SyncedPage::kDateTime ? "Custom Time Not Sync" : "Settings Not Sync"; }
  std::string Synced() const { return kind_ == SyncedPage::kDateTime ? "Date Time Updated" : "Settings Saved"; }

  // Waits until the recorder has answered that many full reads (each ends
  // with the last of the K53's three blocks) and the window has them.
  void AwaitFullReads(int reads) {
    ASSERT_TRUE(gui_test::WaitFor([&] { return ScheduleReads(recorder_, 2) >= reads; }, kLongWaitMs));
    AwaitQuiet(frame());
  }
  // Full reads a sync of the page brings: settings with scheduled recording
  // are read back after the settings and after the schedule.
  int ReadBacks() const { return kind_ == SyncedPage::kSettings ? 2 : 1; }

  SimulatedRecorder recorder_ = OldK53();
  SyncedPage kind_ = SyncedPage::kSettings;
};

struct SyncPageCase {
  const char* what;
  SyncedPage page;
};
void PrintTo(const SyncPageCase& c, std::ostream* os) { *os << c.what; }

class ChoiceDuringSyncTest : public SyncPageTest, public ::testing::WithParamInterface<SyncPageCase> {};

TEST_P(ChoiceDuringSyncTest, ChoiceMadeWhileTheReadBackIsAwaitedIsKeptAndNotSynced) {
  ASSERT_NO_FATAL_FAILURE(Open(GetParam().page));
  recorder_.set_request_delay_ms(60);
  Choose(0);
  recorder_.clear_log();
  ClickSync();
  Choose(1);  // before anything came back
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(ReadBacks()));

  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(StatusText(), NotSynced());
  // The recorder holds the first choice, and so does the device state.
  if (kind_ == SyncedPage::kDateTime) {
    EXPECT_EQ(wxDateTime(static_cast<time_t>(frame()->GetDeviceState().time)).GetYear(wxDateTime::UTC), 2020);
  } else {
    EXPECT_EQ(SettingsRecord(recorder_.settings()), frame()->GetDeviceState().settings);
    EXPECT_NE(SettingsRecord(recorder_.settings()), SettingsRecord(OldSettings()));
  }

  // The next sync sends the second choice and is saved.
  recorder_.set_request_delay_ms(0);
  recorder_.clear_log();
  ClickSync();
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(ReadBacks()));
  EXPECT_EQ(StatusText(), Synced());
  EXPECT_EQ(Shown(), 1);
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, ChoiceDuringSyncTest,
                         ::testing::Values(SyncPageCase{"Settings", SyncedPage::kSettings},
                                           SyncPageCase{"Profiles", SyncedPage::kProfiles},
                                           SyncPageCase{"DateTime", SyncedPage::kDateTime}),
                         [](const ::testing::TestParamInfo<SyncPageCase>& info) { return std::string(info.param.what); });

struct NotKeptCase {
  const char* what;
  SyncedPage page;
  std::uint8_t forgotten;  // the page the recorder keeps nothing of
};
void PrintTo(const NotKeptCase& c, std::ostream* os) { *os << c.what; }

class NotKeptTest : public SyncPageTest, public ::testing::WithParamInterface<NotKeptCase> {};

TEST_P(NotKeptTest, WriteAnsweredGoodButNotKeptIsReportedAndTheChoiceStays) {
  const NotKeptCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(c.page));
  Choose(0);
  // A task the editor would have made: Monday 10:00.
  SlotConfig task;
  task.field[kSlotRecording] = 1;
  const bool scheduleEdited = c.forgotten == kPageSchedule;
  if (scheduleEdited) frame()->GetDeviceState().schedule()->SetSlot(34, task);
  const auto oldClock = recorder_.clock_page();
  recorder_.forget_writes(true, c.forgotten);
  recorder_.clear_log();

  const SeenDialog box = SyncExpectingBox();
  EXPECT_EQ(box.caption, "Warning!!");
  EXPECT_EQ(box.message, kWriteFailedMessage.message);
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(ReadBacks()));
  EXPECT_EQ(StatusText(), NotSynced());
  EXPECT_EQ(Shown(), 0);
  if (scheduleEdited) {
    // The settings went through; the schedule the user made is still there.
    EXPECT_EQ(frame()->GetDeviceState().settings, SettingsRecord(recorder_.settings()));
    EXPECT_EQ(frame()->GetDeviceState().schedule()->slot(34), task);
  } else if (c.forgotten == kPageClock) {
    EXPECT_EQ(recorder_.clock_page(), oldClock);
  } else {
    EXPECT_EQ(SettingsRecord(recorder_.settings()), SettingsRecord(OldSettings()));
  }

  // A read that is no read-back leaves the choice as well.
  recorder_.forget_writes(false);
  recorder_.clear_log();
  frame()->GetRecorderModule()->notify(MSG_READ_ALL, make_letter_payload('E'));
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(1));
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(StatusText(), NotSynced());
  if (scheduleEdited) {
    EXPECT_EQ(frame()->GetDeviceState().schedule()->slot(34), task);
  }

  // Once the recorder keeps what it is sent, the same sync is saved.
  recorder_.clear_log();
  ClickSync();
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(ReadBacks()));
  EXPECT_EQ(StatusText(), Synced());
  if (scheduleEdited) {
    const std::unique_ptr<ScheduleData> held = StoredSchedule(recorder_);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->slot(34), task);
  }
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Recorders, NotKeptTest,
    ::testing::Values(NotKeptCase{"Settings", SyncedPage::kSettings, kPageSettings},
                      NotKeptCase{"Schedule", SyncedPage::kSettings, kPageSchedule},
                      NotKeptCase{"Profile", SyncedPage::kProfiles, kPageSettings},
                      NotKeptCase{"Clock", SyncedPage::kDateTime, kPageClock}),
    [](const ::testing::TestParamInfo<NotKeptCase>& info) { return std::string(info.param.what); });

TEST_F(FaultProgramTest, ScheduleRepliesNamingOtherBlocksStillShowTheRecorder) {
  SimulatedRecorder recorder = OldK53();
  recorder.inject_fault(Fault::kWrongBlock, false, kPageSchedule, 1000);
  Start();
  PlugAndWait(recorder);
  EXPECT_EQ(frame()->GetBanner()->GetModelText(), "K53");
  const std::unique_ptr<ScheduleData> stored = StoredSchedule(recorder);
  const ScheduleData* shown = frame()->GetDeviceState().schedule();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(stored);
  EXPECT_EQ(shown->slots(), stored->slots());
  // Blocks 1 and 2 were each asked for once, as the reply names block 2 and 3.
  EXPECT_EQ(ScheduleReads(recorder, 1), 1);
  EXPECT_EQ(ScheduleReads(recorder, 2), 1);
  EXPECT_TRUE(catcher_->seen.empty());
}


// ---------------------------------------------------------------------------
// Every sync is checked, also when another sync follows it before its
// read-back, or when its read-back could not be read.

TEST_F(SyncPageTest, SettingsSyncFollowedAtOnceByAClockSyncIsCheckedAsWell) {
  ASSERT_NO_FATAL_FAILURE(Open(SyncedPage::kSettings));
  Choose(0);
  recorder_.forget_writes(true, kPageSettings);
  recorder_.set_request_delay_ms(80);
  recorder_.clear_log();
  ClickSync();
  // Before its writes are done, the clock is set from the Date Time page.
  ClickTab(kTabDateTime);
  const SeenDialog box = SyncExpectingBox();
  EXPECT_EQ(box.message, kWriteFailedMessage.message);
  // Settings and schedule read back twice, the clock once.
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(3));
  EXPECT_EQ(StatusText(), "Date Time Updated");
  EXPECT_EQ(SettingsRecord(recorder_.settings()), SettingsRecord(OldSettings()));

  ClickTab(kTabSettings);
  EXPECT_EQ(StatusText(), "Settings Not Sync");
  EXPECT_EQ(Shown(), 0);
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(SyncPageTest, FailedSyncReplacedByALaterOneOfThePageLeavesThePageToThatOne) {
  ASSERT_NO_FATAL_FAILURE(Open(SyncedPage::kSettings));
  Choose(0);
  recorder_.set_request_delay_ms(60);
  recorder_.inject_fault(Fault::kCheckCondition, true, kPageSettings);
  recorder_.clear_log();
  ClickSync();
  Choose(1);
  SeenDialog box;
  wxTEST_DIALOG(
      {
        ClickSync();  // before the first one's write was answered
        EXPECT_TRUE(gui_test::WaitFor([&] { return !box.message.empty(); }, kLongWaitMs));
      },
      RecordBox(&box, [this] { return StatusText(); }));
  EXPECT_EQ(box.message, kWriteFailedMessage.message);
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(ReadBacks()));
  EXPECT_EQ(StatusText(), "Settings Saved");
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(SettingsRecord(recorder_.settings()), frame()->GetDeviceState().settings);
  EXPECT_NE(SettingsRecord(recorder_.settings()), SettingsRecord(OldSettings()));
  EXPECT_TRUE(catcher_->seen.empty());
}

struct LostReadBackCase {
  const char* what;
  std::uint8_t forgotten;  // the page the recorder keeps nothing of; 0: it keeps all
  bool clockSyncNext;      // the next full read is the clock's read-back, else a device change's
};
void PrintTo(const LostReadBackCase& c, std::ostream* os) { *os << c.what; }

class LostReadBackTest : public SyncPageTest, public ::testing::WithParamInterface<LostReadBackCase> {};

TEST_P(LostReadBackTest, SyncWhoseReadBacksAreLostIsCheckedByTheNextFullRead) {
  const LostReadBackCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(SyncedPage::kSettings));
  Choose(0);
  // A task the editor would have made: Monday 10:00.
  SlotConfig task;
  task.field[kSlotRecording] = 1;
  frame()->GetDeviceState().schedule()->SetSlot(34, task);
  if (c.forgotten != 0) recorder_.forget_writes(true, c.forgotten);
  // Both read-backs of the sync break off at the information page.
  recorder_.inject_fault(Fault::kCheckCondition, false, kPageInfo, 2 * kPageReadAttempts);
  recorder_.clear_log();
  ClickSync();
  // The settings, three blocks, and every try of both read-backs.
  ASSERT_TRUE(gui_test::WaitFor([&] { return recorder_.requests() >= 4 + 2 * kPageReadAttempts; }, kLongWaitMs));
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  EXPECT_EQ(StatusText(), "Settings Not Sync");
  EXPECT_EQ(Shown(), 0);

  const bool kept = c.forgotten == 0;
  SeenDialog box;
  auto nextRead = [&] {
    if (c.clockSyncNext) {
      ClickTab(kTabDateTime);
      ClickSync();
    } else {
      monitor_->notify_arrival();
    }
    if (!kept) {
      EXPECT_TRUE(gui_test::WaitFor([&] { return !box.message.empty(); }, kLongWaitMs));
    }
  };
  recorder_.clear_log();
  if (kept) {
    nextRead();
  } else {
    wxTEST_DIALOG(nextRead(), RecordBox(&box, [this] { return StatusText(); }));
    EXPECT_EQ(box.message, kWriteFailedMessage.message);
  }
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(1));
  if (c.clockSyncNext) {
    EXPECT_EQ(StatusText(), "Date Time Updated");
    ClickTab(kTabSettings);
  }
  EXPECT_EQ(StatusText(), kept ? "Settings Saved" : "Settings Not Sync");
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(frame()->GetDeviceState().schedule()->slot(34), task);
  EXPECT_TRUE(catcher_->seen.empty());
  if (kept) return;

  // What the user chose is what the next sync writes.
  recorder_.forget_writes(false);
  recorder_.clear_log();
  ClickSync();
  ASSERT_NO_FATAL_FAILURE(AwaitFullReads(ReadBacks()));
  EXPECT_EQ(StatusText(), "Settings Saved");
  const std::unique_ptr<ScheduleData> held = StoredSchedule(recorder_);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->slot(34), task);
  EXPECT_NE(SettingsRecord(recorder_.settings()), SettingsRecord(OldSettings()));
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reads, LostReadBackTest,
    ::testing::Values(LostReadBackCase{"KeptThenClockSync", 0, true},
                      LostReadBackCase{"KeptThenDeviceChange", 0, false},
                      LostReadBackCase{"SettingsDroppedThenClockSync", kPageSettings, true},
                      LostReadBackCase{"SettingsDroppedThenDeviceChange", kPageSettings, false},
                      LostReadBackCase{"ScheduleDroppedThenDeviceChange", kPageSchedule, false}),
    [](const ::testing::TestParamInfo<LostReadBackCase>& info) { return std::string(info.param.what); });

// A slow recorder's clock: the check measures from the clock's write to its
// read, not from the click, so a queue of slow requests does not count.
struct SlowClockCase {
  const char* what;
  bool keeps;
};
void PrintTo(const SlowClockCase& c, std::ostream* os) { *os << c.what; }

class SlowClockTest : public FaultProgramTest, public ::testing::WithParamInterface<SlowClockCase> {};

TEST_P(SlowClockTest, ClockSetOnARecorderThatTakesSecondsPerRequestIsCheckedByItsOwnTimes) {
  // No stored schedule: a full read is four requests.
  SimulatedRecorder recorder("K53", "1.0");
  SimulatedRecorder::ClockPage old{};
  PutU32(old.data(), 1300000000u);  // 2011, running
  recorder.set_clock_page(old);
  Start();
  PlugAndWait(recorder);
  recorder.set_request_delay_ms(2500);
  if (!GetParam().keeps) recorder.forget_writes(true, kPageClock);
  constexpr int kSlowWaitMs = 40000;
  SeenDialog box;
  if (GetParam().keeps) {
    ClickSync();
    EXPECT_TRUE(gui_test::WaitFor([&] { return StatusText() == "Date Time Updated"; }, kSlowWaitMs)) << StatusText();
  } else {
    wxTEST_DIALOG(
        {
          ClickSync();
          EXPECT_TRUE(gui_test::WaitFor([&] { return !box.message.empty(); }, kSlowWaitMs));
        },
        RecordBox(&box, [this] { return StatusText(); }));
    EXPECT_EQ(box.message, kWriteFailedMessage.message);
    EXPECT_EQ(StatusText(), "DVR Connected");
  }
  recorder.set_request_delay_ms(0);
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  const std::int64_t now = now_as_standard_time();
  EXPECT_EQ(std::llabs(static_cast<std::int64_t>(U32(recorder.clock_page().data())) - now) <= 5, GetParam().keeps);
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Recorders, SlowClockTest,
                         ::testing::Values(SlowClockCase{"Keeps", true}, SlowClockCase{"DropsTheWrite", false}),
                         [](const ::testing::TestParamInfo<SlowClockCase>& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// After the first read the status line shows the current page's own state,
// whatever other pages the read connected.

struct StateBeforePlugCase {
  const char* what;
  int tab;
  bool save;  // Option page: saved after the change
  const char* before;
  const char* after;
};
void PrintTo(const StateBeforePlugCase& c, std::ostream* os) { *os << c.what; }

class StateBeforePlugTest : public ProgramTest, public ::testing::WithParamInterface<StateBeforePlugCase> {};

TEST_P(StateBeforePlugTest, FirstReadLeavesTheCurrentPagesOwnState) {
  const StateBeforePlugCase& c = GetParam();
  Start();
  if (c.tab == kTabOption) {
    ClickTab(kTabOption);
    app_pageOption* option = optionPage();
    ASSERT_NE(option, nullptr);
    option->GetModeBox()->SetSelection(1);
    SendCommand(option->GetModeBox(), wxEVT_COMBOBOX, 1);
    if (c.save) ClickSync();
  } else {
    app_pageTime* time = timePage();
    time->GetCustomRadio()->SetValue(true);
    SendCommand(time->GetCustomRadio(), wxEVT_RADIOBUTTON);
    PickDate(time->GetDatePicker(), wxDateTime(1, wxDateTime::Jun, 2020, 12, 0, 0));
  }
  ASSERT_EQ(StatusText(), c.before);

  Plug(SimulatedRecorder("K53"));
  ASSERT_TRUE(gui_test::WaitFor([&] { return frame()->GetBanner()->GetModelText() == "K53"; }, kLongWaitMs));
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  EXPECT_EQ(StatusText(), c.after);
  if (c.tab == kTabDateTime) {
    // The PC source was connected by the read, not synced.
    timePage()->GetPcRadio()->SetValue(true);
    SendCommand(timePage()->GetPcRadio(), wxEVT_RADIOBUTTON);
    EXPECT_EQ(StatusText(), "DVR Connected");
    EXPECT_EQ(timePage()->GetCustomState(), kPageNotSynced);
  }
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StateBeforePlugTest,
    ::testing::Values(StateBeforePlugCase{"OptionSaved", kTabOption, true, "Option Saved", "Option Saved"},
                      StateBeforePlugCase{"OptionEdited", kTabOption, false, "Option Not Saved", "Option Not Saved"},
                      StateBeforePlugCase{"CustomTimeEdited", kTabDateTime, false, "Custom Time Not Sync",
                                          "Custom Time Not Sync"}),
    [](const ::testing::TestParamInfo<StateBeforePlugCase>& info) { return std::string(info.param.what); });

}  // namespace

// ---------------------------------------------------------------------------
// A read while the Date Time page is shown says "Date Time Updated" only for
// a recorder's clock near the PC's, and only for the PC source; the Option
// page's change outlives the recorder until a save stores it.

namespace {

struct ClockReadCase {
  const char* what;
  bool years_off;  // the recorder's clock reads 2011
  bool custom;     // the custom source is selected
  const char* status;
};
void PrintTo(const ClockReadCase& c, std::ostream* os) { *os << c.what; }

class ClockReadTest : public ProgramTest, public ::testing::WithParamInterface<ClockReadCase> {};

TEST_P(ClockReadTest, AReadWhileTheDateTimePageIsShownSaysUpdatedOnlyForTheClockItShows) {
  const ClockReadCase& c = GetParam();
  SimulatedRecorder recorder("K53");
  if (c.years_off) {
    SimulatedRecorder::ClockPage clock{};
    PutU32(clock.data(), 1309514400u);  // 2011-07-01
    recorder.set_clock_page(clock);
  }
  Start();
  PlugAndWait(recorder);
  ASSERT_EQ(frame()->GetCurrentPage(), kPageTime);
  if (c.custom) {
    timePage()->GetCustomRadio()->SetValue(true);
    SendCommand(timePage()->GetCustomRadio(), wxEVT_RADIOBUTTON);
  }
  ASSERT_EQ(StatusText(), "DVR Connected");
  frame()->GetBridge()->read_again();
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  EXPECT_EQ(StatusText(), c.status);
  EXPECT_TRUE(catcher_->seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockReadTest,
    ::testing::Values(ClockReadCase{"PcSourceClockRight", false, false, "Date Time Updated"},
                      ClockReadCase{"PcSourceClockYearsOff", true, false, "DVR Connected"},
                      ClockReadCase{"CustomSourceNothingSent", false, true, "DVR Connected"}),
    [](const ::testing::TestParamInfo<ClockReadCase>& info) { return std::string(info.param.what); });

TEST_F(ProgramTest, EachTimeSourceKeepsItsStateOverATabSwitch) {
  Start();
  PlugAndWait(SimulatedRecorder("K53"));
  app_pageTime* time = timePage();
  ASSERT_NE(time, nullptr);
  time->GetCustomRadio()->SetValue(true);
  SendCommand(time->GetCustomRadio(), wxEVT_RADIOBUTTON);
  PickDate(time->GetDatePicker(), wxDateTime(1, wxDateTime::Jun, 2020, 12, 0, 0));
  EXPECT_EQ(StatusText(), "Custom Time Not Sync");
  ClickSync();
  ASSERT_TRUE(WaitForStatus("Date Time Updated")) << StatusText();
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  ClickTab(kTabOption);
  ClickTab(kTabDateTime);
  EXPECT_EQ(StatusText(), "Date Time Updated");
  // The recorder's clock now reads 2020: the PC source is merely connected.
  time->GetPcRadio()->SetValue(true);
  SendCommand(time->GetPcRadio(), wxEVT_RADIOBUTTON);
  EXPECT_EQ(StatusText(), "DVR Connected");
  EXPECT_TRUE(catcher_->seen.empty());
}

TEST_F(ProgramTest, AnOptionChangeOutlivesAPullUntilASaveStoresIt) {
  Start();
  PlugAndWait(SimulatedRecorder("K53"));
  ClickTab(kTabOption);
  app_pageOption* option = optionPage();
  ASSERT_NE(option, nullptr);
  option->GetModeBox()->SetSelection(1);
  SendCommand(option->GetModeBox(), wxEVT_COMBOBOX, 1);
  EXPECT_EQ(StatusText(), "Option Not Saved");
  Pull();
  ASSERT_TRUE(WaitForStatus("DVR Disconnected")) << StatusText();
  Plug(SimulatedRecorder("K53"));
  ASSERT_TRUE(gui_test::WaitFor([&] { return frame()->GetBanner()->GetModelText() == "K53"; }, kLongWaitMs));
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  EXPECT_EQ(StatusText(), "Option Not Saved");
  // A later read while the page is shown stores nothing either.
  frame()->GetBridge()->read_again();
  ASSERT_NO_FATAL_FAILURE(AwaitQuiet(frame()));
  EXPECT_EQ(StatusText(), "Option Not Saved");
  ClickSync();
  EXPECT_EQ(StatusText(), "Option Saved");
  EXPECT_TRUE(catcher_->seen.empty());
}

}  // namespace
