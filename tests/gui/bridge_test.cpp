// The bridge between the recorder module and the window, wired as the main
// window wires it, against simulated recorders: what reaches the window and
// when, what is sent to the recorder and in which order, and that everything
// on the window side happens on the GUI thread, one notification at a time.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_module_bridge.h"
#include "app/message_boxes.h"
#include "device/device_state.h"
#include "device/dvr_interface.h"
#include "device/model_table.h"
#include "device/module.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "platform/drive_access.h"
#include "platform/simulated_recorder.h"
#include "schedule/schedule_data.h"
#include "schedule/schedule_packet.h"
#include "tests/gui/gui_test_util.h"

namespace {

using gui_test::ExpectBox;

using platform::SimulatedCommand;
using platform::SimulatedDrives;
using platform::SimulatedRecorder;

constexpr std::uint8_t kOpModeSense = 0x1A;
constexpr std::uint8_t kOpModeSelect = 0x15;
constexpr int kBridgeWaitMs = 15000;  // full reads of eight blocks, twice, under sanitizers

// What the window saw at one call.
struct WindowCall {
  std::int32_t id;
  bool main_thread;
  int depth;  // window calls running at the time, this one included
  DeviceRecord payload;  // only the letter for a one-byte payload
  std::uint8_t state_letter;
  std::int32_t state_model;
  std::int64_t state_time;
  SettingsRecord state_settings;
  std::shared_ptr<const ScheduleData> state_schedule;
};

// Sends notifications to the bridge as the recorder module does, from any thread.
class Injector : public subject {
 public:
  ~Injector() { detach_all(); }
  void SendLetter(std::int32_t id, char letter) { notify(id, make_letter_payload(letter)); }
  void SendRecord(std::int32_t id, const DeviceRecord& record) {
    if (id == MSG_DATA_READ) {
      const DataRead read{record, {}};
      notify(id, make_payload_copy(&read, sizeof read));
      return;
    }
    notify(id, make_payload_copy(&record, sizeof record));
  }
};

// The page image of a recorder of that model, as the simulator reports it.
void CopyInfo(DeviceRecord& record, const std::string& model) {
  const auto info = SimulatedRecorder(model).info_page();
  std::copy(info.begin(), info.end(), record.information);
}

DeviceRecord MakeRecord(char letter, const std::string& model, std::int64_t time) {
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(letter);
  CopyInfo(record, model);
  record.time = time;
  std::memset(record.settings, 0xFF, sizeof record.settings);
  std::memset(record.schedule_packet, 0xFF, sizeof record.schedule_packet);
  return record;
}

SimulatedRecorder::Block BlockOf(const ScheduleData& schedule, std::uint8_t index) {
  SchedulePacket packet{};
  build_schedule_packet(schedule, index, packet);
  std::uint8_t bytes[48];
  packet.ToBytes(bytes);
  SimulatedRecorder::Block block;
  std::copy(std::begin(bytes), std::end(bytes), block.begin());
  return block;
}

SlotConfig Recording(std::initializer_list<SlotField> triggers) {
  SlotConfig slot;
  slot.field[kSlotRecording] = 1;
  for (SlotField f : triggers) slot.field[f] = 1;
  return slot;
}

// The commands of one kind for one page: the page byte of MODE SELECT, or the
// page code of MODE SENSE.
std::vector<SimulatedCommand> Commands(const SimulatedRecorder& recorder, std::uint8_t opcode,
                                       int page = -1) {
  std::vector<SimulatedCommand> out;
  for (const auto& c : recorder.commands()) {
    if (c.opcode == opcode && (page < 0 || c.page == page)) out.push_back(c);
  }
  return out;
}

// Block index of a schedule write (byte 1 of the page data) or read (subpage).
std::vector<int> ScheduleBlocks(const std::vector<SimulatedCommand>& commands) {
  std::vector<int> out;
  for (const auto& c : commands) {
    out.push_back(c.opcode == kOpModeSelect ? c.buffer[scsi_layout::kPageData + 1] : c.subpage);
  }
  return out;
}

// Waits for a condition without running the event loop, so queued calls stay queued.
bool WaitWithoutEvents(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "bridge test");
    frame_->Show();
    boxes_ = std::make_unique<MessageBoxSet>(nullptr, frame_);
    bridge_ = std::make_unique<app_module_bridge>(
        &state_, [this](std::int32_t id, const void* payload) { OnWindow(id, payload); },
        boxes_.get());
    recorder_ = std::make_unique<dvr_interface>();
    // As the main window does: each module observes the other, the recorder
    // module also itself; then the threads start.
    bridge_->attach(recorder_.get());
    recorder_->attach(bridge_.get());
    recorder_->attach(recorder_.get());
    injector_.attach(bridge_.get());
    ASSERT_TRUE(bridge_->start_thread());
    ASSERT_TRUE(recorder_->start_thread());
  }

  void TearDown() override {
    DestroyModules();
    boxes_.reset();
    frame_->Destroy();
    gui_test::Yield();
  }

  // The main window's order: unwire, then the recorder module, then the bridge.
  void DestroyModules() {
    if (!bridge_) return;
    injector_.detach(bridge_.get());
    bridge_->detach(recorder_.get());
    recorder_->detach(bridge_.get());
    recorder_->detach(recorder_.get());
    recorder_.reset();
    bridge_.reset();
  }

  void OnWindow(std::int32_t id, const void* payload) {
    ++depth_;
    WindowCall call{};
    call.id = id;
    call.main_thread = wxIsMainThread();
    call.depth = depth_;
    if (id == MSG_DATA_READ) {
      std::memcpy(&call.payload, payload, sizeof call.payload);
    } else {
      call.payload.drive_letter = *static_cast<const std::uint8_t*>(payload);
    }
    call.state_letter = state_.drive_letter;
    call.state_model = state_.model_id;
    call.state_time = state_.time;
    call.state_settings = state_.settings;
    if (state_.schedule() != nullptr)
      call.state_schedule = std::make_shared<ScheduleData>(*state_.schedule());
    calls_.push_back(call);
    if (on_window_) on_window_(calls_.back());
    --depth_;
  }

  bool WaitForCalls(std::size_t n, int timeout_ms = kBridgeWaitMs) {
    return gui_test::WaitFor([&] { return calls_.size() >= n; }, timeout_ms);
  }

  // Plugs a recorder and lets the recorder module find it.
  void Connect(char letter, const SimulatedRecorder& recorder) {
    drives_->plug(letter, recorder);
    recorder_->scan_drives();
  }

  // Pulls the recorder and waits for the removal to reach the window: every
  // notification sent before it has been applied by then.
  void PullAndWait(char letter) {
    const std::size_t before = calls_.size();
    drives_->pull(letter);
    recorder_->recheck_drives();
    ASSERT_TRUE(gui_test::WaitFor([&] {
      return calls_.size() > before && calls_.back().id == MSG_DEVICE_REMOVED;
    }, kBridgeWaitMs));
  }

  // Runs the calls queued to the GUI thread so far (and everything before them).
  void RunQueuedCalls() {
    bool ran = false;
    wxTheApp->CallAfter([&ran] { ran = true; });
    ASSERT_TRUE(gui_test::WaitFor([&] { return ran; }));
  }

  std::shared_ptr<SimulatedDrives> drives_ = std::make_shared<SimulatedDrives>();
  platform::ScopedDriveAccess access_{drives_};
  DeviceState state_;
  Injector injector_;
  wxFrame* frame_ = nullptr;
  std::unique_ptr<MessageBoxSet> boxes_;
  std::unique_ptr<app_module_bridge> bridge_;
  std::unique_ptr<dvr_interface> recorder_;
  std::vector<WindowCall> calls_;
  std::function<void(const WindowCall&)> on_window_;
  int depth_ = 0;
};

TEST_F(BridgeTest, ThreeBlockScheduleIsReadBlockByBlockAndTheWindowToldOnce) {
  ScheduleData stored(kScheduleTypeHourly);
  stored.SetSlot(0, Recording({kSlotVoiceTrigger}));      // block 0
  stored.SetSlot(60, Recording({kSlotMotionTrigger}));    // block 1
  stored.SetSlot(167, Recording({kSlotVibrationTrigger}));  // block 2, last slot
  SimulatedRecorder recorder("K53", "2.1");
  for (std::uint8_t b = 0; b < 3; ++b) recorder.set_schedule_block(b, BlockOf(stored, b));

  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));
  PullAndWait('E');

  ASSERT_EQ(calls_.size(), 2u);
  const WindowCall& read = calls_[0];
  EXPECT_EQ(read.id, MSG_DATA_READ);
  EXPECT_TRUE(read.main_thread);
  EXPECT_EQ(read.state_letter, 'E');
  EXPECT_EQ(read.state_model, 5);
  ASSERT_NE(read.state_schedule, nullptr);
  EXPECT_EQ(read.state_schedule->type(), kScheduleTypeHourly);
  EXPECT_EQ(read.state_schedule->slots(), stored.slots());  // all three blocks were in
  EXPECT_EQ(read.payload.schedule_packet[1], 2);            // the record of the last block

  EXPECT_EQ(ScheduleBlocks(Commands(recorder, kOpModeSense, kPageSchedule)),
            (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(Commands(recorder, kOpModeSelect).empty());
  // After the removal the state is reset before the window hears of it.
  EXPECT_EQ(calls_[1].state_letter, 0);
  EXPECT_EQ(calls_[1].state_schedule, nullptr);
}

TEST_F(BridgeTest, StoredScheduleOfAnotherTypeIsNotFetchedFurther) {
  ScheduleData wrong(kScheduleTypeHourlyExt);  // a type-4 block on a K53
  wrong.SetSlot(3, Recording({}));
  SimulatedRecorder recorder("K53");
  recorder.set_schedule_block(0, BlockOf(wrong, 0));

  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));
  PullAndWait('E');

  ASSERT_EQ(calls_.size(), 2u);
  ASSERT_NE(calls_[0].state_schedule, nullptr);
  EXPECT_EQ(calls_[0].state_schedule->type(), kScheduleTypeHourly);
  EXPECT_TRUE(calls_[0].state_schedule->slot(3).empty());
  EXPECT_EQ(ScheduleBlocks(Commands(recorder, kOpModeSense, kPageSchedule)),
            (std::vector<int>{0}));
}

struct SettingsCase {
  const char* model;
  std::uint8_t auto_on_off;
  std::vector<int> schedule_blocks;  // written, in order
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.model; }

class BridgeSettingsTest : public BridgeTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BridgeSettingsTest, SettingsGoFirstThenTheScheduleLastBlockFirstAndBlockZeroLast) {
  const SettingsCase& c = GetParam();
  SimulatedRecorder recorder(c.model);
  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));
  ASSERT_EQ(calls_[0].id, MSG_DATA_READ);

  // What the schedule editor would have left in the state.
  if (ScheduleData* schedule = state_.schedule()) {
    const std::size_t last = schedule->slot_count() - 1;
    schedule->SetSlot(0, Recording({kSlotVoiceTrigger}));
    schedule->SetSlot(last / 2, Recording({kSlotMotionTrigger}));
    SlotConfig ext = Recording({});
    if (schedule->type() == kScheduleTypeHourlyExt) {
      ext.field[kSlotExternalTriggerIn] = 1;
      ext.field[kSlotExternalTriggerInContact] = kContactNormalOpen;
    }
    schedule->SetSlot(last, ext);
  }
  const std::shared_ptr<const ScheduleData> edited =
      state_.schedule() ? std::make_shared<ScheduleData>(*state_.schedule()) : nullptr;
  recorder.clear_log();

  SettingsRecord settings{4, 3, 2, 1};
  settings[kSettingAutoOnOff] = c.auto_on_off;
  bridge_->send_settings(settings);
  // Each write of settings or of block 0 is followed by a full read.
  const std::size_t reads = c.schedule_blocks.empty() ? 1 : 2;
  ASSERT_TRUE(WaitForCalls(1 + reads));
  PullAndWait('E');
  ASSERT_EQ(calls_.size(), 1 + reads + 1);

  const auto selects = Commands(recorder, kOpModeSelect);
  ASSERT_EQ(selects.size(), 1 + c.schedule_blocks.size());
  EXPECT_EQ(selects[0].page, kPageSettings);
  EXPECT_TRUE(std::equal(settings.begin(), settings.end(),
                         selects[0].buffer.begin() + scsi_layout::kPageData));
  const std::vector<SimulatedCommand> schedule_writes(selects.begin() + 1, selects.end());
  for (const auto& w : schedule_writes) EXPECT_EQ(w.page, kPageSchedule);
  EXPECT_EQ(ScheduleBlocks(schedule_writes), c.schedule_blocks);

  // The window saw the recorder's data again, schedule included.
  const WindowCall& last = calls_[calls_.size() - 2];
  EXPECT_EQ(last.id, MSG_DATA_READ);
  EXPECT_EQ(last.state_settings, settings);
  if (edited && !c.schedule_blocks.empty()) {
    ASSERT_NE(last.state_schedule, nullptr);
    EXPECT_EQ(last.state_schedule->slots(), edited->slots());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, BridgeSettingsTest,
    ::testing::Values(SettingsCase{"KTV86", kAutoOnOffScheduled, {7, 6, 5, 4, 3, 2, 1, 0}},
                      SettingsCase{"K53", kAutoOnOffScheduled, {2, 1, 0}},
                      SettingsCase{"K48", kAutoOnOffScheduled, {0}},
                      SettingsCase{"KTV86", 3, {}},
                      SettingsCase{"K47", kAutoOnOffScheduled, {}}),  // no schedule
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
      return std::string(info.param.model) + "_mode" + std::to_string(info.param.auto_on_off);
    });

TEST_F(BridgeTest, BlankSettingsShowBoxFourAndSendNothing) {
  SimulatedRecorder recorder("K48");
  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));
  recorder.clear_log();

  wxTEST_DIALOG(bridge_->send_settings(SettingsRecord{}),
                ExpectBox(boxes_->box(kBoxChooseProfile)).Describe("choose-profile box"));
  // A valid record afterwards: its read-back comes after anything sent before.
  const SettingsRecord settings{1, 1};
  bridge_->send_settings(settings);
  ASSERT_TRUE(WaitForCalls(2));

  const auto selects = Commands(recorder, kOpModeSelect);
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_TRUE(std::equal(settings.begin(), settings.end(),
                         selects[0].buffer.begin() + scsi_layout::kPageData));
}

TEST_F(BridgeTest, NotificationsAboutAnotherDriveAreDropped) {
  SimulatedRecorder recorder("K48");
  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));
  const DeviceRecord e_record = calls_[0].payload;

  injector_.SendRecord(MSG_DATA_READ, MakeRecord('F', "KTV86", 777));
  injector_.SendLetter(MSG_NO_MEDIUM, 'F');
  injector_.SendLetter(MSG_DEVICE_REMOVED, 'F');
  DeviceRecord again = e_record;
  again.time = 555;
  injector_.SendRecord(MSG_DATA_READ, again);
  ASSERT_TRUE(WaitForCalls(2));
  PullAndWait('E');

  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].id, MSG_DATA_READ);
  EXPECT_EQ(calls_[1].state_time, 555);
  EXPECT_EQ(calls_[1].state_letter, 'E');
  EXPECT_EQ(calls_[1].state_model, kDefaultModelId);  // K48, not the KTV86 of drive F
}

TEST_F(BridgeTest, RecorderWithoutCardResetsTheStateAndTellsTheWindow) {
  state_.model_id = 9;
  state_.settings[0] = 1;
  state_.time = 42;
  SimulatedRecorder recorder("K53");
  recorder.set_card_present(false);
  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));

  const WindowCall& call = calls_[0];
  EXPECT_EQ(call.id, MSG_NO_MEDIUM);
  EXPECT_TRUE(call.main_thread);
  EXPECT_EQ(call.payload.drive_letter, 'E');
  EXPECT_EQ(call.state_letter, 0);
  EXPECT_EQ(call.state_model, kDefaultModelId);
  EXPECT_EQ(call.state_time, 0);
  EXPECT_TRUE(std::all_of(call.state_settings.begin(), call.state_settings.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(Commands(recorder, kOpModeSense).empty());
}

// The window shows its no-card box inside its handler: a MSG_NO_MEDIUM for
// the same drive that comes in meanwhile adds no second box, one that comes
// after it has closed, or one for another drive, does.
TEST_F(BridgeTest, NoMediumTakenInWhileItsBoxIsUpReachesTheWindowOnce) {
  on_window_ = [&](const WindowCall& call) {
    if (call.id != MSG_NO_MEDIUM || calls_.size() != 1) return;
    // Two more arrive while the box is up, as every request still queued
    // behind a pulled one finds no card.
    injector_.SendLetter(MSG_NO_MEDIUM, 'E');
    injector_.SendLetter(MSG_NO_MEDIUM, 'E');
    ASSERT_TRUE(WaitWithoutEvents([this] { return bridge_->queued() == 0; }));
  };
  injector_.SendLetter(MSG_NO_MEDIUM, 'E');
  ASSERT_TRUE(WaitForCalls(1));
  RunQueuedCalls();
  EXPECT_EQ(calls_.size(), 1u);

  injector_.SendLetter(MSG_NO_MEDIUM, 'E');  // a later pull
  ASSERT_TRUE(WaitForCalls(2));
  injector_.SendLetter(MSG_NO_MEDIUM, 'F');
  ASSERT_TRUE(WaitForCalls(3));
  RunQueuedCalls();
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].payload.drive_letter, 'E');
  EXPECT_EQ(calls_[2].payload.drive_letter, 'F');
}

TEST_F(BridgeTest, NotificationsFromAWorkerThreadAreAppliedOnTheGuiThreadInOrder) {
  constexpr int kCount = 30;
  std::thread sender([this] {
    for (int i = 1; i <= kCount; ++i) injector_.SendRecord(MSG_DATA_READ, MakeRecord('E', "K47", i));
  });
  sender.join();
  ASSERT_TRUE(WaitForCalls(kCount));

  ASSERT_EQ(calls_.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(calls_[i].main_thread);
    EXPECT_EQ(calls_[i].payload.time, i + 1);
    EXPECT_EQ(calls_[i].state_time, i + 1);  // the state was filled before the call
    EXPECT_EQ(calls_[i].state_model, 0);    // K47
    EXPECT_EQ(calls_[i].state_schedule, nullptr);
  }
}

TEST_F(BridgeTest, HandlerRunningAModalLoopIsNotReenteredAndOrderIsKept) {
  constexpr int kLater = 5;
  bool queued_call_ran_inside = false;
  on_window_ = [&](const WindowCall& call) {
    if (call.payload.time != 1) return;
    // More notifications arrive while the handler shows a modal dialog.
    std::thread sender([this] {
      for (int i = 2; i <= 1 + kLater; ++i)
        injector_.SendRecord(MSG_DATA_READ, MakeRecord('E', "K47", i));
    });
    sender.join();
    wxTheApp->CallAfter([&] { queued_call_ran_inside = true; });
    wxDialog dialog(frame_, wxID_ANY, "busy");
    wxTimer timer(&dialog);
    int idle_ticks = 0;
    dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // End once everything has been handed to the GUI thread and the modal
      // loop has run queued calls for a while.
      if (bridge_->queued() == 0 && queued_call_ran_inside && ++idle_ticks > 5)
        dialog.EndModal(wxID_OK);
    });
    timer.Start(10);
    dialog.ShowModal();
    timer.Stop();
    EXPECT_EQ(calls_.size(), 1u) << "a notification was applied inside the handler";
  };
  injector_.SendRecord(MSG_DATA_READ, MakeRecord('E', "K47", 1));
  ASSERT_TRUE(WaitForCalls(1 + kLater));

  EXPECT_TRUE(queued_call_ran_inside);
  ASSERT_EQ(calls_.size(), static_cast<std::size_t>(1 + kLater));
  for (int i = 0; i < 1 + kLater; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls_[i].depth, 1);
    EXPECT_EQ(calls_[i].payload.time, i + 1);
    EXPECT_EQ(calls_[i].state_time, i + 1);
  }
}

TEST_F(BridgeTest, NotificationsQueuedWhenTheBridgeGoesAreDropped) {
  for (int i = 1; i <= 3; ++i) injector_.SendRecord(MSG_DATA_READ, MakeRecord('E', "K47", i));
  // Handed over to the GUI thread, not yet applied.
  ASSERT_TRUE(WaitWithoutEvents([this] { return bridge_->queued() == 0; }));
  DestroyModules();
  RunQueuedCalls();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(state_.drive_letter, 0);
  EXPECT_EQ(state_.time, 0);
}

TEST_F(BridgeTest, HandlerMayDestroyTheBridge) {
  for (int i = 1; i <= 3; ++i) injector_.SendRecord(MSG_DATA_READ, MakeRecord('E', "K47", i));
  on_window_ = [this](const WindowCall&) { DestroyModules(); };
  ASSERT_TRUE(WaitForCalls(1));
  RunQueuedCalls();
  EXPECT_EQ(calls_.size(), 1u);
}

class BridgeTimeTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    root_ = std::filesystem::temp_directory_path() /
            ("bridge_test_" + std::to_string(::getpid()) + "_" +
             gui_test::CurrentTestFileName());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / kBrandWord);
  }
  void TearDown() override {
    BridgeTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  void Touch(const std::string& name) { std::ofstream(root_ / kBrandWord / name).put('x'); }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(root_ / kBrandWord / name);
  }
  std::filesystem::path root_;
};

TEST_F(BridgeTimeTest, MisdatedFilesAreRenamedBeforeTheClockIsSet) {
  const std::string stuck = "Movra_20301231_120000.avi";
  Touch(stuck);
  std::string taken = stuck;
  for (int i = 0; i < 9; ++i) Touch(taken = "_" + taken);
  Touch("Movra_20271231_010000.avi");
  Touch("Movra_20250101_000000.avi");
  SimulatedRecorder recorder("K48");
  recorder.set_root(root_.string());
  Connect('E', recorder);
  ASSERT_TRUE(WaitForCalls(1));
  recorder.clear_log();

  const std::int64_t when = 1700000000;
  wxTEST_DIALOG(bridge_->send_time(&when),
                ExpectBox(boxes_->box(kBoxRenameFailed), [&] {
                  // The clock request is sent only after the renaming.
                  EXPECT_EQ(recorder_->queued(), 0u);
                  EXPECT_TRUE(Commands(recorder, kOpModeSelect).empty());
                }).Describe("rename-failed box"));
  ASSERT_TRUE(WaitForCalls(2));

  EXPECT_TRUE(Exists(stuck));
  EXPECT_TRUE(Exists("_Movra_20271231_010000.avi"));
  EXPECT_FALSE(Exists("Movra_20271231_010000.avi"));
  EXPECT_TRUE(Exists("Movra_20250101_000000.avi"));
  const auto selects = Commands(recorder, kOpModeSelect);
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_EQ(selects[0].page, kPageClock);
  EXPECT_EQ(calls_[1].state_time, when);
}


// A full read that breaks off at its last block leaves the state as it was:
// nothing half-read is shown or kept. The next device change reads it whole.
TEST_F(BridgeTest, ReadThatBreaksOffHalfwayLeavesTheStateAsItWas) {
  ScheduleData stored(kScheduleTypeHourly);
  stored.SetSlot(0, Recording({kSlotVoiceTrigger}));
  stored.SetSlot(167, Recording({kSlotVibrationTrigger}));
  SimulatedRecorder recorder("K53", "2.1");
  for (std::uint8_t b = 0; b < 3; ++b) recorder.set_schedule_block(b, BlockOf(stored, b));
  recorder.inject_fault(SimulatedRecorder::Fault::kCheckCondition, false, kPageSchedule, kPageReadAttempts, 2);

  Connect('E', recorder);
  // Blocks 0 and 1 came, block 2 never did.
  ASSERT_TRUE(gui_test::WaitFor([&] {
    return Commands(recorder, kOpModeSense, kPageSchedule).size() >= 2u + kPageReadAttempts;
  }, kBridgeWaitMs));
  RunQueuedCalls();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(state_.drive_letter, 0);
  EXPECT_EQ(state_.schedule(), nullptr);
  EXPECT_TRUE(state_.settings.IsBlank());

  recorder_->scan_drives();
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(calls_[0].id, MSG_DATA_READ);
  EXPECT_EQ(calls_[0].state_letter, 'E');
  ASSERT_NE(calls_[0].state_schedule, nullptr);
  EXPECT_EQ(calls_[0].state_schedule->slots(), stored.slots());
  PullAndWait('E');
}

}  // namespace
