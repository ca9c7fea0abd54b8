// The window side's module: takes the recorder module's notifications, keeps
// the main window's DeviceState in step on the GUI thread, fetches further
// schedule blocks one at a time and tells the window once per full read. In
// the other direction it turns the pages' sync actions into write requests.
//
// This is the one place where work crosses from a worker thread to the GUI
// thread: handle_message only copies the notification and queues it; the
// GUI thread applies the notifications one after another, in the order sent,
// and never re-enters the window's handler (a handler that shows a modal box
// runs a nested event loop, in which later notifications only queue up).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "device/module.h"
#include "pages/page_services.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "device/sync_check.h"
#include "schedule/schedule_data.h"

class DeviceState;
class MessageBoxSet;

// What the last sync sent, for comparing its read-back with.
struct SentSync {
  SyncTag tag = 0;  // 0: nothing sent yet
  // What it wrote (the record's counting bytes are the page's to say); the
  // recorder module reports the time a clock write sent (ClockReadBack).
  SyncWrites writes;
};

class app_module_bridge final : public module, public RecorderRequests {
 public:
  // The window's notification handler: called on the GUI thread with
  // MSG_DEVICE_REMOVED, MSG_NO_MEDIUM, MSG_DATA_READ or MSG_WRITE_FAILED once
  // the device state is up to date. The payload (the drive letter, or the DeviceRecord) is valid
  // during the call only.
  using WindowHandler = std::function<void(std::int32_t id, const void* payload)>;

  // None of the three is owned. The message boxes may be null (no box is shown
  // then).
  app_module_bridge(DeviceState* state, WindowHandler window, MessageBoxSet* boxes);
  // Stops the worker thread first; notifications not yet applied are dropped.
  ~app_module_bridge();
  app_module_bridge(const app_module_bridge&) = delete;
  app_module_bridge& operator=(const app_module_bridge&) = delete;

  // Worker thread.
  void handle_message(ModuleMessage* message) override;

  // GUI thread. Renames the misdated recordings, then asks for the clock to be
  // set to *time, or to now when time is null.
  void send_time(const std::int64_t* time) override;
  // GUI thread. A record with no byte set is refused with box 4; otherwise the
  // settings are written, followed by the schedule when the record selects
  // scheduled recording.
  void send_settings(const SettingsRecord& settings) override;
  // GUI thread. Writes the schedule's blocks from the last down to 1, then
  // block 0 (which makes the recorder module read everything again).
  void send_schedule();

  // GUI thread. Asks for the recorder to be read in full once more.
  void read_again();

  // GUI thread. The last sync sent; its tag changes with every sync.
  const SentSync& last_sync() const { return sent_; }
  // GUI thread. Hands what the last sync wrote on to its check, once.
  SyncWrites take_last_writes() { return std::move(sent_.writes); }
  // GUI thread, during the window's MSG_WRITE_FAILED: the tag of the sync
  // whose write failed.
  SyncTag notified_tag() const { return notified_tag_; }
  // GUI thread, during the window's MSG_DATA_READ: the full read as the
  // recorder answered it, stamped with the last sync whose writes it had
  // handled before.
  const RecorderRead& last_read() const { return read_; }

 private:
  struct Notification;
  struct GuiQueue;

  // GUI thread.
  static void drain(const std::shared_ptr<GuiQueue>& queue);
  void apply(Notification& notification);
  void show_box(int index);
  void send_record(std::int32_t id, const DeviceRecord& record);
  using Writes = std::vector<std::pair<std::int32_t, void*>>;
  static void add_write(Writes& writes, std::int32_t id, const DeviceRecord& record);
  void add_schedule_writes(Writes& writes);
  // A new sync: the next tag, what it writes to be filled in.
  void begin_sync();

  DeviceState* state_;
  // Full reads in progress: the blocks of each are gathered in a copy of the
  // device state, which takes them over only once all of them came, so a
  // read that breaks off halfway leaves nothing half-read to show or write
  // back. A sync makes two reads that may overlap; each one's block requests
  // carry its tag in information byte 0, which nothing else reads.
  struct Reading;
  std::vector<std::unique_ptr<Reading>> readings_;
  std::uint8_t last_tag_ = 0;
  SentSync sent_;
  SyncTag notified_tag_ = 0;
  RecorderRead read_;
  // The drive whose no-card box the window showed last, and how many
  // notifications had been taken in when it closed: a MSG_NO_MEDIUM for
  // that drive taken in while the box was up adds no second one.
  std::uint8_t no_medium_letter_ = 0;
  std::uint64_t no_medium_until_ = 0;
  WindowHandler window_;
  MessageBoxSet* boxes_;
  // Shared with the calls queued to the GUI thread, which find it gone (or
  // its owner cleared) once the bridge is destroyed.
  std::shared_ptr<GuiQueue> gui_;
};
