// The schedule editor inside the whole program: a KTV86 against the
// simulated recorder, the "Edit..." link of its Settings page, the dialogs
// run in their real modal loops, and what reaches the recorder.
#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/weakref.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_module_bridge.h"
#include "app/message_boxes.h"
#include "app/main_frame.h"
#include "device/module.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "pages/settings/settings_rows_page.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "schedule/schedule_packet.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/schedule_test_util.h"
#include "widgets/layout_Status.h"

namespace {

using schedule_test::ModalScript;

constexpr int kWaitMs = 10000;

// The program in "Custom Mode" with a KTV86 whose record selects scheduled
// recording, so its page's "Edit..." link is live once it is read.
class ScheduleProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brelvo-schedule-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    std::ofstream(dir_ + "/widget.conf") << "CurrentSettingsMode=number:1\n";
    platform::SimulatedRecorder::Block settings;
    settings.fill(0xFF);
    settings[kSettingAutoOnOff] = kAutoOnOffScheduled;
    recorder_.set_settings(settings);

    frame_ = StartProgram(dir_ + "/widget.conf", [this](platform::DeviceMonitor::Callback arrival,
                                                       platform::DeviceMonitor::Callback removal) {
      return platform::quiet_simulated_selection(drives_, std::move(arrival), std::move(removal), &monitor_);
    });
    ASSERT_TRUE(frame_);
    drives_->plug('E', recorder_);
    monitor_->notify_arrival();
    ASSERT_TRUE(WaitForStatus("DVR Connected")) << Status();
    int id = kPageSettingsKTV86;
    frame_->OnTabClicked(&id);
    ASSERT_EQ(frame_->GetCurrentPage(), kPageSettingsKTV86);
    page_ = dynamic_cast<app_pageSettingsRows*>(frame_->GetPage(kPageSettingsKTV86));
    ASSERT_TRUE(page_ && page_->GetScheduleLink());
    ASSERT_TRUE(page_->GetScheduleLink()->IsEnabled());
  }

  void TearDown() override {
    EXPECT_TRUE(script_.unexpected.empty()) << script_.unexpected.front();
    EXPECT_TRUE(script_.Done()) << "a step did not run";
    if (frame_) {
      frame_->Close(true);
      EXPECT_TRUE(gui_test::WaitFor([this] { return !frame_; }, kWaitMs));
    }
    EXPECT_EQ(::chdir(cwd_.c_str()), 0);
    std::remove((dir_ + "/widget.conf").c_str());
    ::rmdir(dir_.c_str());
  }

  std::string Status() const { return std::string(frame_->GetStatus()->GetCurrentText().utf8_str()); }
  bool WaitForStatus(const std::string& text) {
    return gui_test::WaitFor([&] { return Status() == text; }, kWaitMs);
  }

  // A click on "Edit...": returns when the schedule dialog has ended.
  void ClickEdit() {
    wxGenericHyperlinkCtrl* link = page_->GetScheduleLink();
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
  }

  void Pull() {
    drives_->pull('E');
    monitor_->notify_removal();
  }

  int ModeSelects() const {
    int count = 0;
    for (const platform::SimulatedCommand& command : recorder_.commands()) count += command.opcode == scsi_layout::kOpModeSelect6;
    return count;
  }

  std::string dir_;
  std::string cwd_;
  ModalScript script_;
  platform::SimulatedRecorder recorder_{"KTV86"};
  std::shared_ptr<platform::SimulatedDrives> drives_ = std::make_shared<platform::SimulatedDrives>();
  platform::ScopedDriveAccess access_{drives_};
  platform::DeviceMonitor* monitor_ = nullptr;
  wxWeakRef<wxMainFrame> frame_;
  app_pageSettingsRows* page_ = nullptr;
};

Table* TableOf(wxDialog* dialog) { return static_cast<SchedulerDialog*>(dialog)->GetTable(); }

TEST_F(ScheduleProgramTest, DraggedTriggeredTaskReachesTheRecordersEightBlocks) {
  EXPECT_EQ(Status(), "DVR Connected");
  // Monday 10:00 to 12:00, triggered by the external input, "Normal Open".
  script_.Then([](wxDialog* dialog) {
    EXPECT_EQ(schedule_test::Utf8(dialog->GetTitle()), "Schedule Settings");
    schedule_test::DragSlots(TableOf(dialog), 34, 36);
    schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_OK);
  });
  script_.Then([](wxDialog* d) {
    auto* task = static_cast<TaskConfigDialog*>(d);
    schedule_test::Choose(task->GetTriggeringRadio());
    const auto* ext = schedule_test::Row(task, "Ext-Trigger In Contact Type");
    schedule_test::Tick(ext->check, true);
    schedule_test::Choose(ext->choices[1].radio);
    schedule_test::Press(task->GetOkButton());
  });
  ClickEdit();
  EXPECT_EQ(script_.titles, (std::vector<std::string>{"Schedule Settings", "Create Task"}));
  EXPECT_EQ(Status(), "Settings Not Sync");

  // Scheduled recording chosen (again), then sync.
  SettingOptionGroup* row = page_->RowOf(kSettingAutoOnOff);
  wxRadioButton* scheduled = row->GetChoice(row->IndexOf(kAutoOnOffScheduled))->GetRadio();
  schedule_test::Choose(scheduled);
  recorder_.clear_log();
  frame_->OnSyncClicked();
  ASSERT_TRUE(WaitForStatus("Settings Saved")) << Status();

  std::unique_ptr<ScheduleData> held;
  for (std::uint8_t block = 0; block < 8; ++block) {
    const auto bytes = recorder_.schedule_block(block);
    ASSERT_TRUE(bytes.has_value()) << "block " << int{block};
    std::uint8_t raw[48];
    std::copy(bytes->begin(), bytes->end(), raw);
    apply_schedule_packet(held, SchedulePacket::FromBytes(raw));
  }
  ASSERT_TRUE(held);
  ASSERT_EQ(held->type(), kScheduleTypeHourlyExt);
  SlotConfig task;
  task.field[kSlotRecording] = 1;
  task.field[kSlotExternalTriggerIn] = 1;
  task.field[kSlotExternalTriggerInContact] = 1;
  for (std::size_t s = 0; s < held->slot_count(); ++s) {
    EXPECT_EQ(held->slot(s), s >= 34 && s <= 36 ? task : SlotConfig{}) << "slot " << s;
  }

  // A second "Edit..." opens a fresh dialog on the current schedule; Cancel
  // leaves the page as it was.
  script_.Then([&](wxDialog* dialog) {
    EXPECT_EQ(TableOf(dialog)->GetSchedule().slot(35), task);
    schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_CANCEL);
  });
  ClickEdit();
  EXPECT_EQ(Status(), "Settings Saved");
}

struct PullCase {
  const char* name;
  bool withWarning;  // pulled while the task dialog's warning shows
  bool noMedium;     // the window hears that the card is missing
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class SchedulePullTest : public ScheduleProgramTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(SchedulePullTest, PullingTheRecorderClosesEveryDialogAsCancelled) {
  recorder_.clear_log();
  script_.Then([](wxDialog* dialog) {
    // Returns once the removal has closed the task dialog.
    schedule_test::DragSlots(TableOf(dialog), 60, 70);
  });
  if (GetParam().withWarning) {
    script_.Then([](wxDialog* d) {
      auto* task = static_cast<TaskConfigDialog*>(d);
      schedule_test::Choose(task->GetTriggeringRadio());
      schedule_test::Press(task->GetOkButton());
    });
  }
  // The innermost dialog stays open until the removal reaches the window.
  script_.Then([this](wxDialog*) {
    if (GetParam().noMedium) {
      // As the bridge hands it over after a failed request (none is made
      // while the editor is open, so the notification comes straight).
      frame_->OnDeviceNotification(MSG_NO_MEDIUM, nullptr);
    } else {
      Pull();
    }
  });
  if (GetParam().noMedium) script_.ThenAnswer(wxID_OK);  // "SD card is not present in DVR. ..."
  ClickEdit();

  std::vector<std::string> expected{"Schedule Settings", "Create Task"};
  if (GetParam().withWarning) expected.push_back("Information");
  if (GetParam().noMedium) expected.push_back("Warning!!");
  EXPECT_EQ(script_.titles, expected);
  gui_test::Yield();
  for (wxWindow* window : wxTopLevelWindows) {
    EXPECT_EQ(dynamic_cast<wxDialog*>(window), nullptr) << schedule_test::Utf8(window->GetLabel());
  }
  for (int id = 0; id < kPageCount; ++id) EXPECT_EQ(frame_->GetPage(id)->GetState(), kPageDisconnected) << id;
  EXPECT_EQ(Status(), "DVR Disconnected");
  EXPECT_EQ(ModeSelects(), 0);
  if (!GetParam().noMedium) {
    EXPECT_EQ(frame_->GetDeviceState().schedule(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SchedulePullTest,
                         ::testing::Values(PullCase{"TaskDialogOpen", false, false},
                                           PullCase{"WarningOpen", true, false},
                                           PullCase{"NoMediumWithWarningOpen", true, true}),
                         [](const ::testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

struct ReplacedCase {
  const char* name;
  const char* model;  // what the recorder reports at the read; null: unchanged
  bool kept;
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }

class ScheduleReplacedTest : public ScheduleProgramTest, public ::testing::WithParamInterface<ReplacedCase> {
 protected:
  // A full read of the recorder, as after a sync or a device change, and
  // the window having it.
  void ReadAgain() {
    ScheduleData* before = frame_->GetDeviceState().schedule();
    frame_->GetRecorderModule()->notify(MSG_READ_ALL, make_letter_payload('E'));
    ASSERT_TRUE(gui_test::WaitFor([&] { return frame_->GetDeviceState().schedule() != before; }, kWaitMs));
    ASSERT_TRUE(gui_test::WaitFor(
        [&] { return frame_->GetRecorderModule()->queued() == 0 && frame_->GetBridge()->queued() == 0; }, kWaitMs));
    gui_test::Yield();
  }
};

TEST_P(ScheduleReplacedTest, OkAfterAReadReplacedTheScheduleKeepsTheEditOrSaysItWasNot) {
  const ReplacedCase& c = GetParam();
  if (c.model != nullptr) recorder_.set_model(c.model, "1.0");
  script_.Then([this](wxDialog* dialog) {
    ReadAgain();
    schedule_test::DragSlots(TableOf(dialog), 34, 36);
    schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_OK);
  });
  script_.Then([](wxDialog* d) { schedule_test::Press(static_cast<TaskConfigDialog*>(d)->GetOkButton()); });
  if (!c.kept) script_.ThenAnswer(wxID_OK);
  ClickEdit();

  std::vector<std::string> expected{"Schedule Settings", "Create Task"};
  if (!c.kept) expected.push_back("Warning!!");
  EXPECT_EQ(script_.titles, expected);
  const ScheduleData* schedule = frame_->GetDeviceState().schedule();
  if (c.kept) {
    EXPECT_EQ(script_.messages, std::vector<std::string>{});
    EXPECT_EQ(Status(), "Settings Not Sync");
    ASSERT_NE(schedule, nullptr);
    EXPECT_FALSE(schedule->slot(35).empty());
    // Later reads keep it until a sync sends it.
    ReadAgain();
    EXPECT_FALSE(frame_->GetDeviceState().schedule()->slot(35).empty());
    EXPECT_EQ(Status(), "Settings Not Sync");
  } else {
    EXPECT_EQ(script_.messages, std::vector<std::string>{kScheduleNotKeptMessage.message});
    EXPECT_NE(Status(), "Settings Not Sync");
    if (schedule != nullptr) {
      EXPECT_TRUE(schedule->slot(35).empty());
    }
  }
  EXPECT_EQ(ModeSelects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Reads, ScheduleReplacedTest,
                         ::testing::Values(ReplacedCase{"SameType", nullptr, true},
                                           ReplacedCase{"OtherType", "K53", false},
                                           ReplacedCase{"NoSchedule", "K47", false}),
                         [](const ::testing::TestParamInfo<ReplacedCase>& info) { return std::string(info.param.name); });

}  // namespace
