// "Custom Mode" end to end: the program starts in-process with the Settings
// pages chosen, a simulated recorder of each model in the model table is
// plugged in, the user picks choices on the model's page and syncs, and the
// recorder ends up holding exactly the record the page collected (with the
// schedule after it when scheduled recording is chosen).
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/weakref.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "device/settings_record.h"
#include "pages/control_ids.h"
#include "pages/settings/settings_pages.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_Tab.h"

namespace {

constexpr int kWaitMs = 10000;
constexpr std::uint8_t kModeSelect = 0x15;
constexpr std::uint8_t kSettingsPage = 0x25;
constexpr std::uint8_t kSchedulePage = 0x28;

// Any modal dialog is a failure here: answered at once and noted.
class NoDialogs : public wxModalDialogHook {
 public:
  NoDialogs() { Register(); }
  ~NoDialogs() override { Unregister(); }
  std::vector<std::string> titles;

 protected:
  int Enter(wxDialog* dialog) override {
    titles.push_back(std::string(dialog->GetTitle().utf8_str()));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

struct ModelCase {
  const char* model;
  std::uint16_t settingsPage;
  int scheduleBlocks;  // blocks of the model's schedule; 0 without one
};

const ModelCase kModels[] = {
    {"K48", kPageSettingsK48, 1},     {"K53", kPageSettingsK53, 3},     {"K54", kPageSettingsK54, 3},
    {"KTV85", kPageSettingsKTV85, 1}, {"KTV86", kPageSettingsKTV86, 8}, {"K47", kPageSettingsK47, 0},
};

class SettingsProgramTest : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brelvo-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);  // "./lang" holds nothing here
    std::ofstream(dir_ + "/widget.conf") << "CurrentSettingsMode=number:1\n";
  }

  void TearDown() override {
    if (frame_) {
      frame_->Close(true);
      EXPECT_TRUE(gui_test::WaitFor([this] { return !frame_; }, kWaitMs));
    }
    EXPECT_TRUE(dialogs_.titles.empty()) << dialogs_.titles.front();
    EXPECT_EQ(::chdir(cwd_.c_str()), 0);
    std::remove((dir_ + "/widget.conf").c_str());
    ::rmdir(dir_.c_str());
  }

  void Start() {
    frame_ = StartProgram(dir_ + "/widget.conf", [this](platform::DeviceMonitor::Callback arrival,
                                                       platform::DeviceMonitor::Callback removal) {
      platform::RecorderSelection selection;
      selection.simulated = true;
      selection.drives = drives_;
      platform::DeviceMonitor::Options options;
      options.watch_system = false;
      selection.monitor = std::make_unique<platform::DeviceMonitor>(std::move(arrival), std::move(removal), options);
      monitor_ = selection.monitor.get();
      return selection;
    });
    ASSERT_TRUE(frame_);
  }

  std::string Status() const { return std::string(frame_->GetStatus()->GetCurrentText().utf8_str()); }
  bool WaitForStatus(const std::string& text) {
    return gui_test::WaitFor([&] { return Status() == text; }, kWaitMs);
  }

  // What a click on the radio button does: it gets checked and its command
  // event travels up to the main window.
  static void Choose(SettingChoice& choice) {
    wxRadioButton* radio = choice.GetRadio();
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
  }

  std::string dir_;
  std::string cwd_;
  NoDialogs dialogs_;
  std::shared_ptr<platform::SimulatedDrives> drives_ = std::make_shared<platform::SimulatedDrives>();
  platform::ScopedDriveAccess access_{drives_};
  platform::DeviceMonitor* monitor_ = nullptr;
  wxWeakRef<wxMainFrame> frame_;
};

TEST_P(SettingsProgramTest, ChosenSettingsReachTheRecorderExactly) {
  const ModelCase& c = GetParam();
  platform::SimulatedRecorder recorder(c.model);
  Start();
  ASSERT_EQ(kSettingsModeCustom, frame_->GetSettingsMode());
  drives_->plug('E', recorder);
  monitor_->notify_arrival();
  ASSERT_TRUE(WaitForStatus("DVR Connected")) << Status();

  // "Custom Mode": the Settings tab leads to the model's Settings page.
  layout_Tab* tab = frame_->GetTab(kTabSettings);
  ASSERT_EQ(c.settingsPage, tab->GetPageId());
  int id = tab->GetPageId();
  frame_->OnTabClicked(&id);
  ASSERT_EQ(c.settingsPage, frame_->GetCurrentPage());
  auto* page = dynamic_cast<app_pageSettingsRows*>(frame_->GetPage(c.settingsPage));
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(page->GetPanel()->IsShown());
  EXPECT_TRUE(page->GetPanel()->IsEnabled());

  // Every row to its last choice, byte 9 to scheduled recording where the
  // page offers it; a radio button the page has disabled cannot be clicked.
  for (const auto& row : page->GetRows()) {
    int pick = row->GetCount() - 1;
    if (row.get() == page->RowOf(kSettingAutoOnOff) && row->IndexOf(kAutoOnOffScheduled) >= 0)
      pick = row->IndexOf(kAutoOnOffScheduled);
    SettingChoice& choice = *row->GetChoice(pick);
    if (!choice.GetRadio()->IsEnabled()) continue;
    Choose(choice);
  }
  EXPECT_EQ("Settings Not Sync", Status());
  SettingsRecord collected;
  page->CollectSettings(collected);
  const bool scheduled = collected[kSettingAutoOnOff] == kAutoOnOffScheduled;
  EXPECT_EQ(c.scheduleBlocks > 0, scheduled);
  if (page->GetScheduleLink() != nullptr) {
    EXPECT_TRUE(page->GetScheduleLink()->IsEnabled());
  }

  recorder.clear_log();
  frame_->OnSyncClicked();
  ASSERT_TRUE(WaitForStatus("Settings Saved")) << Status();

  const SettingsRecord::Bytes held = recorder.settings();
  EXPECT_EQ(collected, SettingsRecord(held));
  // The settings go first, then every schedule block when scheduled.
  int settingsWrites = 0;
  int scheduleWrites = 0;
  for (const platform::SimulatedCommand& command : recorder.commands()) {
    if (command.opcode != kModeSelect) continue;
    if (command.page == kSettingsPage) {
      EXPECT_EQ(0, scheduleWrites) << "schedule before settings";
      ++settingsWrites;
    } else if (command.page == kSchedulePage) {
      ++scheduleWrites;
    }
  }
  EXPECT_EQ(1, settingsWrites);
  EXPECT_EQ(scheduled ? c.scheduleBlocks : 0, scheduleWrites);
  for (int block = 0; block < (scheduled ? c.scheduleBlocks : 0); ++block)
    EXPECT_TRUE(recorder.schedule_block(static_cast<std::uint8_t>(block)).has_value()) << "block " << block;

  // Read back after the write: the page shows what it sent.
  SettingsRecord shown;
  page->CollectSettings(shown);
  EXPECT_EQ(collected, shown);
  EXPECT_EQ(c.settingsPage, frame_->GetCurrentPage());
}

INSTANTIATE_TEST_SUITE_P(Models, SettingsProgramTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.model); });

}  // namespace
