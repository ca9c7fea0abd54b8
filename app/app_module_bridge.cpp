#include "app/app_module_bridge.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <deque>
#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "app/message_boxes.h"
#include "device/device_state.h"
#include "device/file_renaming.h"
#include "device/model_table.h"
#include "schedule/schedule_packet.h"

// One notification as the GUI thread sees it: the identifier and the bridge's
// own copy of the payload (only the letter of a one-byte payload is set).
struct app_module_bridge::Notification {
  std::int32_t id = 0;
  DeviceRecord record{};
  ClockReadBack clock;    // MSG_DATA_READ
  SyncTag tag = 0;        // MSG_DATA_READ: its stamp; MSG_WRITE_FAILED: the failed sync
  std::uint64_t seq = 0;  // taken in as the seq-th
};

// Notifications handed over by the worker thread and not yet applied.
struct app_module_bridge::GuiQueue {
  std::mutex lock;                 // guards owner, pending and call_queued
  app_module_bridge* owner;        // null once the bridge is gone
  std::deque<Notification> pending;
  bool call_queued = false;        // a drain is queued to the GUI thread or running
  std::uint64_t taken_in = 0;      // notifications taken in so far
  bool draining = false;           // GUI thread only

  explicit GuiQueue(app_module_bridge* bridge) : owner(bridge) {}
};

app_module_bridge::app_module_bridge(DeviceState* state, WindowHandler window,
                                     MessageBoxSet* boxes)
    : state_(state),
      window_(std::move(window)),
      boxes_(boxes),
      gui_(std::make_shared<GuiQueue>(this)) {}

app_module_bridge::~app_module_bridge() {
  // No notification is taken in after this.
  stop_worker();
  std::lock_guard<std::mutex> guard(gui_->lock);
  gui_->owner = nullptr;
  gui_->pending.clear();
}

void app_module_bridge::handle_message(ModuleMessage* message) {
  Notification notification;
  notification.id = message->id;
  switch (message->id) {
    case MSG_DEVICE_REMOVED:
    case MSG_NO_MEDIUM:
      if (message->payload == nullptr) return;
      notification.record.drive_letter = *static_cast<const std::uint8_t*>(message->payload);
      break;
    case MSG_WRITE_FAILED: {
      if (message->payload == nullptr) return;
      const auto* failed = static_cast<const std::uint8_t*>(message->payload);
      notification.record.drive_letter = failed[0];
      notification.tag = tag_from_bytes(failed + 1);
      break;
    }
    case MSG_DATA_READ: {
      if (message->payload == nullptr) return;
      const auto* read = static_cast<const DataRead*>(message->payload);
      notification.record = read->record;
      notification.clock = read->clock;
      notification.tag = read->stamp;
      break;
    }
    default:
      // Nothing on the window side acts on the others.
      return;
  }

  bool queue_call;
  {
    std::lock_guard<std::mutex> guard(gui_->lock);
    notification.seq = ++gui_->taken_in;
    gui_->pending.push_back(notification);
    queue_call = !gui_->call_queued;
    gui_->call_queued = true;
  }
  if (!queue_call) return;

  wxAppConsole* app = wxAppConsole::GetInstance();
  if (app == nullptr) {
    // No event loop to hand over to; the next notification tries again.
    std::lock_guard<std::mutex> guard(gui_->lock);
    gui_->call_queued = false;
    return;
  }
  std::weak_ptr<GuiQueue> weak = gui_;
  app->CallAfter([weak] {
    if (auto queue = weak.lock()) drain(queue);
  });
}

void app_module_bridge::drain(const std::shared_ptr<GuiQueue>& queue) {
  // A drain reached from inside the window's handler (a modal loop running
  // queued calls) leaves the new notifications to the drain already running.
  if (queue->draining) return;
  queue->draining = true;
  for (;;) {
    Notification notification;
    app_module_bridge* owner;
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      owner = queue->owner;
      if (owner == nullptr || queue->pending.empty()) {
        queue->call_queued = false;
        break;
      }
      notification = queue->pending.front();
      queue->pending.pop_front();
    }
    // The window may destroy the bridge from its handler; the owner is looked
    // up again before the next one.
    owner->apply(notification);
  }
  queue->draining = false;
}

struct app_module_bridge::Reading {
  std::unique_ptr<DeviceState> state;
  std::uint8_t tag = 0;
  unsigned next_block = 0;
  SyncTag read_back_tag = 0;       // the last sync written before it, 0 for none
  ClockReadBack clock;             // of the block read last: its clock is the one kept
  // The schedule blocks as the recorder returned them, from block 0 on.
  std::vector<std::array<std::uint8_t, kSchedulePageLength>> blocks;
};

namespace {

// Reads given up halfway are forgotten once this many are in progress.
constexpr std::size_t kMaxReadings = 4;

// A copy of the device state to gather a full read in.
std::unique_ptr<DeviceState> copy_of(const DeviceState& state) {
  auto copy = std::make_unique<DeviceState>();
  copy->drive_letter = state.drive_letter;
  copy->model_id = state.model_id;
  copy->firmware_version = state.firmware_version;
  copy->utc_offset = state.utc_offset;
  copy->daylight_saving = state.daylight_saving;
  copy->time = state.time;
  copy->settings = state.settings;
  if (const ScheduleData* schedule = state.schedule())
    *copy->schedule_slot() = std::make_unique<ScheduleData>(*schedule);
  return copy;
}

// Takes over what a complete read gathered; the schedule keeps its slot, which
// the schedule editor holds on to.
void take_over(DeviceState& state, DeviceState& read) {
  state.drive_letter = read.drive_letter;
  state.model_id = read.model_id;
  state.firmware_version = read.firmware_version;
  state.utc_offset = read.utc_offset;
  state.daylight_saving = read.daylight_saving;
  state.time = read.time;
  state.settings = read.settings;
  *state.schedule_slot() = std::move(*read.schedule_slot());
}

}  // namespace

void app_module_bridge::apply(Notification& notification) {
  DeviceRecord& record = notification.record;
  const std::uint8_t letter = record.drive_letter;
  switch (notification.id) {
    case MSG_DEVICE_REMOVED:
      if (state_->drive_letter != letter) return;
      readings_.clear();
      state_->Reset();
      break;
    case MSG_NO_MEDIUM:
      if (state_->drive_letter != 0 && state_->drive_letter != letter) return;
      if (letter == no_medium_letter_ && notification.seq <= no_medium_until_) return;
      readings_.clear();
      state_->Reset();
      break;
    case MSG_WRITE_FAILED:
      if (state_->drive_letter != letter) return;
      notified_tag_ = notification.tag;
      break;
    case MSG_DATA_READ: {
      if (state_->drive_letter != 0 && state_->drive_letter != letter) return;
      const unsigned block = record.schedule_packet[1];
      const bool stored_block = schedule_block_count(record.schedule_packet[0]) != 0;
      auto reading = readings_.end();
      if (block != 0) {
        reading = std::find_if(readings_.begin(), readings_.end(), [&](const auto& r) {
          return r->tag == record.information[0] && r->next_block == block;
        });
      }
      if (reading == readings_.end()) {
        // A block of a read that was given up.
        if (block != 0 && stored_block) return;
        // Information, clock, settings and block 0 (or no stored schedule):
        // a full read begins.
        if (readings_.size() >= kMaxReadings) readings_.erase(readings_.begin());
        auto fresh = std::make_unique<Reading>();
        fresh->state = copy_of(*state_);
        fresh->state->drive_letter = letter;
        if (++last_tag_ == 0) last_tag_ = 1;
        fresh->tag = last_tag_;
        fresh->read_back_tag = notification.tag;
        readings_.push_back(std::move(fresh));
        reading = readings_.end() - 1;
      }
      Reading& r = **reading;
      r.blocks.emplace_back();
      std::copy(std::begin(record.schedule_packet), std::end(record.schedule_packet), r.blocks.back().begin());
      r.state->FillFromRecord(record);
      r.clock = notification.clock;
      const ScheduleData* schedule = r.state->schedule();
      r.next_block = static_cast<unsigned>(record.schedule_packet[1]) + 1;
      if (schedule != nullptr && r.next_block < schedule_block_count(schedule->type())) {
        DeviceRecord request = record;
        request.information[0] = r.tag;
        request.schedule_packet[1] = static_cast<std::uint8_t>(r.next_block);
        send_record(MSG_READ_NEXT_BLOCK, request);
        return;
      }
      take_over(*state_, *r.state);
      read_.stamp = r.read_back_tag;
      read_.settings = state_->settings;
      read_.blocks = std::move(r.blocks);
      read_.time = state_->time;
      read_.clock = r.clock;
      if (const ScheduleData* held = state_->schedule()) {
        read_.schedule_type = held->type();
        read_.schedule_slots = held->slot_count();
      }
      readings_.erase(reading);
      break;
    }
    default:
      return;
  }
  no_medium_letter_ = 0;
  // Last step, on a copy of the handler: the window may destroy the bridge
  // from inside it.
  std::weak_ptr<GuiQueue> alive = gui_;
  if (WindowHandler window = window_) window(notification.id, &record);
  auto queue = alive.lock();
  if (!queue || queue->owner != this) return;
  notified_tag_ = 0;
  read_ = RecorderRead{};
  if (notification.id == MSG_NO_MEDIUM) {
    // The window's box has closed; what came in meanwhile was seen with it.
    std::lock_guard<std::mutex> guard(queue->lock);
    no_medium_letter_ = letter;
    no_medium_until_ = queue->taken_in;
  }
}

void app_module_bridge::show_box(int index) {
  if (boxes_ == nullptr) return;
  if (wxMessageDialog* box = boxes_->box(index)) box->ShowModal();
}

void app_module_bridge::send_record(std::int32_t id, const DeviceRecord& record) {
  notify(id, make_payload_copy(&record, sizeof record));
}

void app_module_bridge::send_time(const std::int64_t* time) {
  const char letter = static_cast<char>(state_->drive_letter);
  rename_misdated_files(letter, kBrandWord, [this] { show_box(kBoxRenameFailed); });
  begin_sync();
  sent_.writes.clock = true;
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(letter);
  put_sync_tag(record, sent_.tag);
  record.time = time != nullptr ? *time : 0;
  send_record(MSG_WRITE_TIME, record);
}

void app_module_bridge::read_again() {
  if (state_->drive_letter == 0) return;
  if (void* payload = make_letter_payload(static_cast<char>(state_->drive_letter))) notify(MSG_READ_ALL, payload);
}

void app_module_bridge::begin_sync() {
  if (++sent_.tag == 0) sent_.tag = 1;
  sent_.writes = SyncWrites();
}

void app_module_bridge::send_settings(const SettingsRecord& settings) {
  if (settings.IsBlank()) {
    // A Profiles page with no profile chosen.
    show_box(kBoxChooseProfile);
    return;
  }
  begin_sync();
  sent_.writes.settings = true;
  sent_.writes.record = settings;
  DeviceRecord record{};
  record.drive_letter = state_->drive_letter;
  put_sync_tag(record, sent_.tag);
  settings.CopyTo(record.settings);
  // One unit: the recorder's read-back of the settings must come after the
  // schedule's writes, so a failed block is never followed by a read that
  // replaces the user's schedule with the recorder's old one.
  Writes writes;
  add_write(writes, MSG_WRITE_SETTINGS, record);
  if (settings[kSettingAutoOnOff] == kAutoOnOffScheduled) add_schedule_writes(writes);
  notify_all(writes);
}

void app_module_bridge::send_schedule() {
  begin_sync();
  Writes writes;
  add_schedule_writes(writes);
  if (!writes.empty()) notify_all(writes);
}

void app_module_bridge::add_write(Writes& writes, std::int32_t id, const DeviceRecord& record) {
  writes.emplace_back(id, make_payload_copy(&record, sizeof record));
}

void app_module_bridge::add_schedule_writes(Writes& writes) {
  const ScheduleData* schedule = state_->schedule();
  if (schedule == nullptr) return;
  const unsigned blocks = schedule_block_count(schedule->type());
  if (blocks == 0) return;
  sent_.writes.schedule = std::make_unique<ScheduleData>(*schedule);
  DeviceRecord record{};
  record.drive_letter = state_->drive_letter;
  put_sync_tag(record, sent_.tag);
  // Block 0 last: its write makes the recorder module read everything again.
  for (unsigned block = blocks; block-- > 0;) {
    SchedulePacket packet{};
    build_schedule_packet(*schedule, static_cast<std::uint8_t>(block), packet);
    packet.ToBytes(record.schedule_packet);
    add_write(writes, block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK, record);
  }
}
