// "Express Mode" through the whole program: the real start-up runs
// in-process on simulated drives; a recorder of each model with a row in
// the model table is plugged in, its Profiles page shows which preset the
// recorder holds, and syncing another profile writes exactly that preset
// (with the schedule after the scheduled one).
#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/weakref.h>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "device/model_table.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "pages/profiles/app_pageProfilesList.h"
#include "platform/config_store.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/program_fixture.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

using platform::SimulatedDrives;
using platform::SimulatedRecorder;
using Block = SimulatedRecorder::Block;

using gui_test::Hex;
using gui_test::Choose;
using gui_test::Click;
using gui_test::kLongWaitMs;
using gui_test::Utf8;

Block Bytes(std::initializer_list<int> leading, std::uint8_t rest = 0xFF) {
  Block b;
  b.fill(rest);
  std::size_t i = 0;
  for (int v : leading) b[i++] = static_cast<std::uint8_t>(v);
  return b;
}

struct SeenBox {
  std::string caption;
  std::string message;
};

class ProfilesRecordBox : public wxExpectModalBase<wxMessageDialog, ProfilesRecordBox> {
 public:
  explicit ProfilesRecordBox(SeenBox* seen) : seen_(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    seen_->caption = Utf8(dialog->GetCaption());
    seen_->message = Utf8(dialog->GetMessage());
    return wxID_OK;
  }

 private:
  SeenBox* seen_;
};

// One model: the record its recorder starts with and the profile that
// record is; the profile the user then picks, with what the recorder must
// receive; how many schedule blocks follow.
struct ProfilesModelCase {
  const char* name;
  std::uint16_t page;
  Block initial;
  int initialIndex;
  int target;
  Block written;
  int scheduleBlocks;
};

// Presets as the recorder documentation lists them (decimal, from byte 0).
const ProfilesModelCase kProfilesModels[] = {
    {"K48", kPageProfilesK48, Bytes({4, 1, 2, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1}), 3, 6,
     Bytes({4, 1, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1}), 1},
    {"K53", kPageProfilesK53, Bytes({4, 3, 0, 1, 1, 1, 2, 0, 1, 2, 1, 2, 3, 1, 1, 1, 1}), 0, 6,
     Bytes({4, 3, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1}), 3},
    {"K54", kPageProfilesK54, Bytes({4, 2, 2, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 2, 2, 1}), 5, 6,
     Bytes({4, 3, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 2, 2, 1}), 3},
    {"KTV85", kPageProfilesKTV85, Bytes({4, 1, 2, 1, 1, 1, 2, 0, 1, 1, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2}), 1, 3,
     Bytes({4, 1, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 2}), 1},
    {"KTV86", kPageProfilesKTV86, Bytes({4, 3, 2, 1, 1, 1, 1, 0, 1, 1, 1, 2, 3, 2, 2, 2, 1, 2, 1, 1, 2, 1}), 7, 8,
     Bytes({4, 3, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1}), 8},
    // Bytes 15 to 47 play no part on the K47 page.
    {"K47", kPageProfilesK47, Bytes({4, 1, 0, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1}, 0x07), 0, 1,
     Bytes({4, 0, 0, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1}), 0},
    // A profile without schedule sends no schedule.
    {"K53Driving", kPageProfilesK53, Bytes({4, 3, 0, 1, 1, 1, 2, 0, 1, 2, 1, 2, 3, 1, 1, 1, 1}), 0, 1,
     Bytes({4, 3, 0, 0, 1, 1, 2, 0, 1, 3, 1, 2, 1, 1, 1, 2, 1}), 0},
};

void PrintTo(const ProfilesModelCase& c, std::ostream* out) { *out << c.name; }

std::string ModelName(const ProfilesModelCase& c) {
  std::string name = c.name;
  return name == "K53Driving" ? "K53" : name;
}

class ProfilesProgramTest : public gui_test::ProgramFixture<::testing::TestWithParam<ProfilesModelCase>> {
 protected:
  // Any modal dialog no wxTEST_DIALOG expects is a failure here.
  void TearDown() override {
    Close();
    EXPECT_TRUE(catcher_->seen.empty()) << catcher_->seen.front().message;
    ProgramFixture::TearDown();
  }

  // Starts the program, plugs the recorder and opens the Settings tab.
  void StartWith(const SimulatedRecorder& recorder) {
    Start();
    ASSERT_EQ(frame_->GetSettingsMode(), kSettingsModeExpress);
    PlugAndWait(recorder);
    Click(frame_->GetTab(kTabSettings));
  }

  app_pageProfilesList* ProfilesPage(std::uint16_t id) const {
    return dynamic_cast<app_pageProfilesList*>(frame_->GetPage(id));
  }
  SimulatedRecorder Recorder() const { return *drives_->recorder('E'); }
  int SettingsWrites() const {
    int writes = 0;
    for (const platform::SimulatedCommand& c : Recorder().commands())
      if (c.opcode == 0x15 && c.page == kPageSettings) ++writes;
    return writes;
  }
  int ScheduleWrites() const {
    int writes = 0;
    for (const platform::SimulatedCommand& c : Recorder().commands())
      if (c.opcode == 0x15 && c.page == kPageSchedule) ++writes;
    return writes;
  }
};

TEST_P(ProfilesProgramTest, ShowsTheRecordersProfileAndSyncsExactlyTheChosenPreset) {
  const ProfilesModelCase& c = GetParam();
  SimulatedRecorder recorder(ModelName(c));
  recorder.set_settings(c.initial);
  StartWith(recorder);
  ASSERT_EQ(frame_->GetCurrentPage(), c.page);
  app_pageProfilesList* page = ProfilesPage(c.page);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->GetPanel()->IsShown());
  EXPECT_TRUE(page->GetPanel()->IsEnabled());
  EXPECT_EQ(page->GetCheckedIndex(), c.initialIndex);
  EXPECT_EQ(StatusText(), "DVR Connected");

  drives_->recorder('E')->clear_log();
  Choose(page->GetItem(static_cast<std::size_t>(c.target))->GetRadio());
  EXPECT_EQ(page->GetCheckedIndex(), c.target);
  EXPECT_EQ(StatusText(), "Settings Not Sync");
  if (wxGenericHyperlinkCtrl* link = page->GetScheduleLink()) {
    EXPECT_EQ(link->IsThisEnabled(), c.scheduleBlocks > 0);
  }

  Click(frame_->GetSyncButton());
  ASSERT_TRUE(gui_test::WaitFor([&] {
    return SettingsWrites() == 1 && ScheduleWrites() == c.scheduleBlocks && StatusText() == "Settings Saved";
  }, kLongWaitMs)) << StatusText() << " settings writes " << SettingsWrites() << ", schedule writes " << ScheduleWrites();
  EXPECT_EQ(Hex(Recorder().settings()), Hex(c.written));
  // The schedule comes after the settings, every block of it.
  const auto commands = Recorder().commands();
  bool settingsSeen = false;
  for (const platform::SimulatedCommand& cmd : commands) {
    if (cmd.opcode != 0x15) continue;
    if (cmd.page == kPageSettings) settingsSeen = true;
    if (cmd.page == kPageSchedule) {
      EXPECT_TRUE(settingsSeen) << "schedule before settings";
    }
  }
  for (int block = 0; block < c.scheduleBlocks; ++block)
    EXPECT_TRUE(Recorder().schedule_block(static_cast<std::uint8_t>(block)).has_value()) << block;
  // Read back, the recorder's record checks the profile synced.
  EXPECT_EQ(page->GetCheckedIndex(), c.target);
  EXPECT_EQ(page->GetState(), kPageSynced);
}

TEST_P(ProfilesProgramTest, WithNoProfileCheckedSyncAsksForOneAndWritesNothing) {
  const ProfilesModelCase& c = GetParam();
  if (ModelName(c) != c.name) GTEST_SKIP() << "the model's own case covers it";
  SimulatedRecorder recorder(ModelName(c));
  // What no preset is: the record of a recorder never set.
  recorder.set_settings(Bytes({}));
  StartWith(recorder);
  ASSERT_EQ(frame_->GetCurrentPage(), c.page);
  app_pageProfilesList* page = ProfilesPage(c.page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetCheckedIndex(), -1);
  if (wxGenericHyperlinkCtrl* link = page->GetScheduleLink()) {
    EXPECT_FALSE(link->IsThisEnabled());
  }

  drives_->recorder('E')->clear_log();
  SeenBox box;
  wxTEST_DIALOG(Click(frame_->GetSyncButton()), ProfilesRecordBox(&box));
  EXPECT_EQ(box.caption, "Warning!!");
  EXPECT_EQ(box.message, "Please choose one profile before sync settings.");
  // Give a write that should not happen the time to arrive.
  gui_test::WaitFor([] { return false; }, 300);
  EXPECT_EQ(SettingsWrites(), 0);
  EXPECT_EQ(ScheduleWrites(), 0);
  EXPECT_EQ(Hex(Recorder().settings()), Hex(Bytes({})));
  EXPECT_EQ(page->GetCheckedIndex(), -1);
  EXPECT_EQ(StatusText(), "DVR Connected");
}

INSTANTIATE_TEST_SUITE_P(Models, ProfilesProgramTest, ::testing::ValuesIn(kProfilesModels),
                         [](const ::testing::TestParamInfo<ProfilesModelCase>& info) { return std::string(info.param.name); });

}  // namespace
