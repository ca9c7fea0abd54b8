#include "app/app_module_bridge.h"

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
};

// Notifications handed over by the worker thread and not yet applied.
struct app_module_bridge::GuiQueue {
  std::mutex lock;                 // guards owner, pending and call_queued
  app_module_bridge* owner;        // null once the bridge is gone
  std::deque<Notification> pending;
  bool call_queued = false;        // a drain is queued to the GUI thread or running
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
    case MSG_DATA_READ:
      if (message->payload == nullptr) return;
      notification.record = *static_cast<const DeviceRecord*>(message->payload);
      break;
    default:
      // Nothing on the window side acts on the others.
      return;
  }

  bool queue_call;
  {
    std::lock_guard<std::mutex> guard(gui_->lock);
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

void app_module_bridge::apply(Notification& notification) {
  DeviceRecord& record = notification.record;
  const std::uint8_t letter = record.drive_letter;
  switch (notification.id) {
    case MSG_DEVICE_REMOVED:
      if (state_->drive_letter != letter) return;
      state_->Reset();
      break;
    case MSG_NO_MEDIUM:
      if (state_->drive_letter != 0 && state_->drive_letter != letter) return;
      state_->Reset();
      break;
    case MSG_DATA_READ: {
      if (state_->drive_letter == 0) state_->drive_letter = letter;
      if (state_->drive_letter != letter) return;
      state_->FillFromRecord(record);
      const ScheduleData* schedule = state_->schedule();
      const unsigned next_block = static_cast<unsigned>(record.schedule_packet[1]) + 1;
      if (schedule != nullptr && next_block < schedule_block_count(schedule->type())) {
        DeviceRecord request = record;
        request.schedule_packet[1] = static_cast<std::uint8_t>(next_block);
        send_record(MSG_READ_NEXT_BLOCK, request);
        return;
      }
      break;
    }
    default:
      return;
  }
  // Last step, on a copy of the handler: the window may destroy the bridge
  // from inside it.
  if (WindowHandler window = window_) window(notification.id, &record);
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
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(letter);
  record.time = time != nullptr ? *time : 0;
  send_record(MSG_WRITE_TIME, record);
}

void app_module_bridge::send_settings(const SettingsRecord& settings) {
  if (settings.IsBlank()) {
    // A Profiles page with no profile chosen.
    show_box(kBoxChooseProfile);
    return;
  }
  DeviceRecord record{};
  record.drive_letter = state_->drive_letter;
  settings.CopyTo(record.settings);
  send_record(MSG_WRITE_SETTINGS, record);
  if (settings[kSettingAutoOnOff] == kAutoOnOffScheduled) send_schedule();
}

void app_module_bridge::send_schedule() {
  const ScheduleData* schedule = state_->schedule();
  if (schedule == nullptr) return;
  const unsigned blocks = schedule_block_count(schedule->type());
  if (blocks == 0) return;
  DeviceRecord record{};
  record.drive_letter = state_->drive_letter;
  // Block 0 last: its write makes the recorder module read everything again.
  for (unsigned block = blocks; block-- > 0;) {
    SchedulePacket packet{};
    build_schedule_packet(*schedule, static_cast<std::uint8_t>(block), packet);
    packet.ToBytes(record.schedule_packet);
    send_record(block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK, record);
  }
}
