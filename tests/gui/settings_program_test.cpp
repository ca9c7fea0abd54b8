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
#include "device/scsi.h"
#include "device/settings_record.h"
#include "pages/settings/settings_pages.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/program_fixture.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_Tab.h"

namespace {

constexpr std::uint8_t kSettingsPage = 0x25;
constexpr std::uint8_t kSchedulePage = 0x28;

struct ModelCase {
  const char* model;
  std::uint16_t settingsPage;
  int scheduleBlocks;  // blocks of the model's schedule; 0 without one
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.model; }

const ModelCase kModels[] = {
    {"K48", kPageSettingsK48, 1},     {"K53", kPageSettingsK53, 3},     {"K54", kPageSettingsK54, 3},
    {"KTV85", kPageSettingsKTV85, 1}, {"KTV86", kPageSettingsKTV86, 8}, {"K47", kPageSettingsK47, 0},
};

class SettingsProgramTest : public gui_test::ProgramFixture<::testing::TestWithParam<ModelCase>> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    WriteConfig("CurrentSettingsMode=number:1\n");
  }
  // Any modal dialog is a failure here.
  void TearDown() override {
    Close();
    EXPECT_TRUE(catcher_->seen.empty()) << catcher_->seen.front().caption;
    ProgramFixture::TearDown();
  }

  static void Choose(SettingChoice& choice) { gui_test::Choose(choice.GetRadio()); }
};

TEST_P(SettingsProgramTest, ChosenSettingsReachTheRecorderExactly) {
  const ModelCase& c = GetParam();
  platform::SimulatedRecorder recorder(c.model);
  Start();
  ASSERT_EQ(kSettingsModeCustom, frame_->GetSettingsMode());
  drives_->plug('E', recorder);
  monitor_->notify_arrival();
  ASSERT_TRUE(WaitForStatus("DVR Connected")) << StatusText();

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
  EXPECT_EQ("Settings Not Sync", StatusText());
  SettingsRecord collected;
  page->CollectSettings(collected);
  const bool scheduled = collected[kSettingAutoOnOff] == kAutoOnOffScheduled;
  EXPECT_EQ(c.scheduleBlocks > 0, scheduled);
  if (page->GetScheduleLink() != nullptr) {
    EXPECT_TRUE(page->GetScheduleLink()->IsEnabled());
  }

  recorder.clear_log();
  frame_->OnSyncClicked();
  ASSERT_TRUE(WaitForStatus("Settings Saved")) << StatusText();

  const SettingsRecord::Bytes held = recorder.settings();
  EXPECT_EQ(collected, SettingsRecord(held));
  // The settings go first, then every schedule block when scheduled.
  int settingsWrites = 0;
  int scheduleWrites = 0;
  for (const platform::SimulatedCommand& command : recorder.commands()) {
    if (command.opcode != scsi_layout::kOpModeSelect6) continue;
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
