#include "device/dvr_interface.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/drive_access.h"
#include "platform/local_time.h"
#include "schedule/schedule_packet.h"

// ---------------------------------------------------------------------------
// DriveMap

std::uint8_t DriveMap::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<std::uint8_t>(entries_.size());
}

bool DriveMap::Contains(char letter) const {
  return Find(letter).drive_letter != 0;
}

DriveEntry DriveMap::Add(char letter) {
  // The file test does I/O: keep it outside the lock.
  DriveEntry entry;
  entry.drive_letter = static_cast<std::uint8_t>(letter);
  entry.kind = has_data_files(letter) ? kDriveKindTracked : kDriveKindConnectable;
  std::lock_guard<std::mutex> guard(lock_);
  for (const DriveEntry& known : entries_) {
    if (known.drive_letter == entry.drive_letter) return known;
  }
  entries_.push_back(entry);
  return entry;
}

void DriveMap::Remove(char letter) {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [letter](const DriveEntry& e) {
                                  return e.drive_letter == static_cast<std::uint8_t>(letter);
                                }),
                 entries_.end());
}

DriveEntry DriveMap::EntryAt(std::size_t position) const {
  std::lock_guard<std::mutex> guard(lock_);
  return position < entries_.size() ? entries_[position] : DriveEntry{};
}

DriveEntry DriveMap::Find(char letter) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const DriveEntry& e : entries_) {
    if (e.drive_letter == static_cast<std::uint8_t>(letter)) return e;
  }
  return DriveEntry{};
}

std::vector<char> DriveMap::Letters() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<char> letters;
  letters.reserve(entries_.size());
  for (const DriveEntry& e : entries_) letters.push_back(static_cast<char>(e.drive_letter));
  return letters;
}

std::size_t DriveMap::CountOfKind(std::int32_t kind) const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [kind](const DriveEntry& e) { return e.kind == kind; }));
}

// ---------------------------------------------------------------------------
// Drive tests

bool is_recorder_drive(char letter) {
  if (platform::drive_access().drive_type(letter) != platform::DriveType::kRemovable) return false;
  ScsiRequest request;
  if (!open_volume(request, letter)) return false;
  std::uint8_t inquiry[63] = {};
  bool answered = scsi_inquiry(request, inquiry);
  close_volume(request);
  if (!answered) return false;
  // A C-string comparison, as the recorders have always been matched: it ends
  // at the zero after the vendor word.
  for (const auto& identity : kRecorderIdentity) {
    if (std::strncmp(reinterpret_cast<const char*>(identity),
                     reinterpret_cast<const char*>(inquiry + 8), kRecorderIdentityLength) == 0) {
      return true;
    }
  }
  return false;
}

bool has_medium(char letter) {
  ScsiRequest request;
  if (!open_volume(request, letter)) return false;
  bool present = platform::drive_access().drive_geometry(request.volume);
  close_volume(request);
  return present;
}

bool has_data_files(char letter) {
  for (const char* name : kRecorderMarkerFiles) {
    if (!platform::drive_access().root_file_exists(letter, name)) return false;
  }
  return true;
}

namespace {

std::uint32_t letter_bit(char letter) {
  return (letter >= 'A' && letter <= 'Z') ? 1u << (letter - 'A') : 0u;
}

// A page read tried again a few times: a recorder busy with its card, or a
// bus reset, fails one request now and then. Reads copy only on success.
bool read_with_retries(bool (*read)(DeviceRecord&), DeviceRecord& record) {
  for (int attempt = 1; attempt <= kPageReadAttempts; ++attempt) {
    if (read(record)) return true;
    if (attempt < kPageReadAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// dvr_interface

dvr_interface::dvr_interface() : drives_(new DriveMap) {}

dvr_interface::~dvr_interface() {
  // The worker may be inside handle_message, which uses the map.
  stop_worker();
  drives_.reset();
}

void dvr_interface::scan_drives() {
  const std::uint32_t unread = unread_.load();
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    // A known recorder whose read failed is looked at again.
    if (!drives_->Contains(letter) || (unread & letter_bit(letter)) != 0)
      send_letter(MSG_DRIVE_CANDIDATE, letter);
  }
}

bool dvr_interface::take_reread_failed(const void* payload) {
  const auto address = reinterpret_cast<std::uintptr_t>(payload);
  const auto at = std::find_if(rereads_.begin(), rereads_.end(),
                               [address](const Reread& reread) { return reread.payload == address; });
  if (at == rereads_.end()) return false;
  const bool failed = at->failed;
  rereads_.erase(at);
  return failed;
}

void dvr_interface::sync_failed(SyncTag tag) {
  last_sync_failed_ = true;
  for (Reread& reread : rereads_) {
    if (reread.tag == tag) reread.failed = true;
  }
}

bool dvr_interface::take_unread(char letter) {
  const std::uint32_t bit = letter_bit(letter);
  return (unread_.fetch_and(~bit) & bit) != 0;
}

void dvr_interface::gone(char letter) {
  // Pulled during a request: a plug-in that comes before the removal is
  // looked at must connect it again, although it never left the map.
  unread_.fetch_or(letter_bit(letter));
  send_letter(MSG_NO_MEDIUM, letter);
}

void dvr_interface::read_failed(char letter, const char* what) {
  std::fprintf(stderr, "Reading the recorder on drive %c failed (%s): %s\n", letter, what,
               describe(last_scsi_failure()).c_str());
  unread_.fetch_or(letter_bit(letter));
}

void dvr_interface::recheck_drives() {
  for (char letter : drives_->Letters()) send_letter(MSG_DRIVE_RECHECK, letter);
}

void dvr_interface::send_letter(std::int32_t id, char letter) {
  void* payload = make_letter_payload(letter);
  if (payload != nullptr) notify(id, payload);
}

void dvr_interface::send_record(std::int32_t id, const DeviceRecord& record) {
  void* payload = make_payload_copy(&record, sizeof record);
  if (payload != nullptr) notify(id, payload);
}

void dvr_interface::send_data_read(const DeviceRecord& record, const ClockReadBack& clock) {
  const DataRead read{record, clock, last_write_tag_};
  void* payload = make_payload_copy(&read, sizeof read);
  if (payload != nullptr) notify(MSG_DATA_READ, payload);
}

ClockReadBack dvr_interface::clock_read_back() const {
  ClockReadBack clock;
  clock.pc_time = now_as_standard_time();
  if (clock_write_tag_ == 0) return clock;
  clock.write_tag = clock_write_tag_;
  clock.written = clock_written_;
  clock.ms_since_write =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clock_written_at_)
          .count();
  return clock;
}

void dvr_interface::handle_message(ModuleMessage* message) {
  if (message->payload == nullptr) return;
  const char letter = *static_cast<const char*>(message->payload);
  switch (message->id) {
    case MSG_DRIVE_CANDIDATE:
      on_drive_candidate(letter);
      break;
    case MSG_DRIVE_RECHECK:
      on_drive_recheck(letter);
      break;
    case MSG_DEVICE_CONNECT:
      on_device_connect(letter);
      break;
    case MSG_READ_ALL:
      on_read_all(letter, take_reread_failed(message->payload));
      break;
    case MSG_READ_NEXT_BLOCK:
    case MSG_WRITE_TIME:
    case MSG_WRITE_SETTINGS:
    case MSG_WRITE_SCHEDULE:
    case MSG_WRITE_SCHEDULE_BLOCK: {
      // Work on a copy: the payload is shared with every other receiver.
      DeviceRecord request;
      std::memcpy(&request, message->payload, sizeof request);
      if (message->id == MSG_READ_NEXT_BLOCK) {
        on_read_next_block(request);
      } else {
        on_write(message->id, request);
      }
      break;
    }
    default:
      break;  // our own notifications and anything unknown
  }
}

void dvr_interface::on_drive_candidate(char letter) {
  if (drives_->Contains(letter)) {
    if (take_unread(letter) && drives_->Find(letter).kind == kDriveKindConnectable &&
        is_recorder_drive(letter))
      send_letter(MSG_DEVICE_CONNECT, letter);
    return;
  }
  if (!is_recorder_drive(letter)) return;
  DriveEntry entry = drives_->Add(letter);
  if (entry.kind == kDriveKindConnectable && drives_->CountOfKind(kDriveKindConnectable) == 1) {
    send_letter(MSG_DEVICE_CONNECT, letter);
  }
}

void dvr_interface::on_drive_recheck(char letter) {
  if (!drives_->Contains(letter)) return;
  if (is_recorder_drive(letter)) {
    if (take_unread(letter) && drives_->Find(letter).kind == kDriveKindConnectable)
      send_letter(MSG_DEVICE_CONNECT, letter);
    return;
  }
  DriveEntry entry = drives_->Find(letter);
  drives_->Remove(letter);
  take_unread(letter);
  if (entry.kind == kDriveKindConnectable) send_letter(MSG_DEVICE_REMOVED, letter);
}

void dvr_interface::take_as_block(char letter, DeviceRecord& record, std::uint8_t asked) {
  // The recorder need not echo the block index: a stored block that names
  // another one is still the block asked for. A reply without a schedule
  // type (nothing stored) carries no block index.
  const std::uint8_t named = record.schedule_packet[1];
  if (named == asked || schedule_block_count(record.schedule_packet[0]) == 0) return;
  record.schedule_packet[1] = asked;
  if ((mismatch_logged_ & letter_bit(letter)) != 0) return;
  mismatch_logged_ |= letter_bit(letter);
  std::fprintf(stderr,
               "The recorder on drive %c answered the read of schedule block %u with block %u; "
               "taken as block %u\n",
               letter, asked, named, asked);
}

void dvr_interface::on_device_connect(char letter) {
  mismatch_logged_ &= ~letter_bit(letter);
  if (has_medium(letter)) {
    send_letter(MSG_CONNECTED, letter);
    send_letter(MSG_READ_ALL, letter);
  } else {
    send_letter(MSG_NO_MEDIUM, letter);
  }
}

void dvr_interface::on_read_all(char letter, bool owner_failed) {
  // The reads a sync queued after its writes are not reported when one of
  // its writes failed.
  if (owner_failed) return;
  if (!has_medium(letter)) {
    gone(letter);
    return;
  }
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(letter);
  record.schedule_packet[1] = 0;
  // The pages in order; the first one that cannot be read ends the read, and
  // nothing of it is passed on as the recorder's.
  struct Step {
    bool (*read)(DeviceRecord&);
    const char* what;
  };
  const Step steps[] = {{read_info_page, "information"},
                        {read_time_page, "clock"},
                        {read_settings_page, "settings"},
                        {read_schedule_page, "schedule block 0"}};
  ClockReadBack clock;
  for (const Step& step : steps) {
    if (read_with_retries(step.read, record)) {
      if (step.read == read_time_page) clock = clock_read_back();
      continue;
    }
    // Pulled out halfway: the recorder is gone, not its pages empty.
    if (!has_medium(letter)) {
      gone(letter);
    } else {
      read_failed(letter, step.what);
    }
    return;
  }
  take_as_block(letter, record, 0);
  take_unread(letter);
  send_data_read(record, clock);
}

void dvr_interface::on_read_next_block(const DeviceRecord& request) {
  const char letter = static_cast<char>(request.drive_letter);
  if (!has_medium(letter)) {
    gone(letter);
    return;
  }
  DeviceRecord record = request;
  const std::uint8_t block = record.schedule_packet[1];
  const bool clock = read_with_retries(read_time_page, record);
  const ClockReadBack clock_back = clock ? clock_read_back() : ClockReadBack{};
  const bool schedule = clock && read_with_retries(read_schedule_page, record);
  if (schedule) take_as_block(letter, record, block);
  record.schedule_packet[1] = block;
  if (!schedule) {
    if (!has_medium(letter)) {
      gone(letter);
    } else {
      read_failed(letter, clock ? "schedule block" : "clock");
    }
    return;
  }
  send_data_read(record, clock_back);
}

void dvr_interface::on_write(std::int32_t id, const DeviceRecord& request) {
  const char letter = static_cast<char>(request.drive_letter);
  const bool schedule_block = id == MSG_WRITE_SCHEDULE || id == MSG_WRITE_SCHEDULE_BLOCK;
  const SyncTag tag = sync_tag_of(request);
  // A sync's writes come together: its settings or clock, then any schedule
  // blocks, block 0 last (a schedule sent alone has only blocks). A write
  // that cannot follow the last one in its sync starts a new sync, with no
  // failed write yet; blocks after a failed write of their sync are skipped.
  const bool same_sync = schedule_block && blocks_may_follow_ && tag == last_write_tag_;
  last_write_tag_ = tag;
  blocks_may_follow_ = id == MSG_WRITE_SETTINGS || id == MSG_WRITE_SCHEDULE_BLOCK;
  if (!same_sync) {
    last_sync_failed_ = false;
  } else if (last_sync_failed_) {
    return;
  }
  if (!has_medium(letter)) {
    // One box for a sync whose recorder went, not one per block.
    sync_failed(tag);
    gone(letter);
    return;
  }
  DeviceRecord record = request;
  bool written = false;
  switch (id) {
    case MSG_WRITE_TIME:
      record.utc_offset = utc_offset_seconds();
      record.daylight_saving = 0;
      written = write_time_page(record);
      clock_write_tag_ = written ? last_write_tag_ : 0;
      clock_written_ = record.time;
      clock_written_at_ = std::chrono::steady_clock::now();
      break;
    case MSG_WRITE_SETTINGS:
      written = write_settings_page(record);
      break;
    case MSG_WRITE_SCHEDULE:
    case MSG_WRITE_SCHEDULE_BLOCK:
      written = write_schedule_page(record);
      break;
    default:
      return;
  }
  if (!written) {
    sync_failed(tag);
    std::fprintf(stderr, "Writing to the recorder on drive %c failed: %s\n", letter,
                 describe(last_scsi_failure()).c_str());
    // Pulled out during the write: the recorder is gone. Otherwise the window
    // is told, and keeps what the user chose.
    if (has_medium(letter)) {
      std::uint8_t failed[kWriteFailedSize] = {static_cast<std::uint8_t>(letter)};
      put_tag_bytes(failed + 1, tag);
      if (void* payload = make_payload_copy(failed, sizeof failed)) notify(MSG_WRITE_FAILED, payload);
    } else {
      gone(letter);
    }
    return;
  }
  // Show what the recorder holds now; the blocks before the last one of a
  // schedule are read back only once, at the end.
  if (id != MSG_WRITE_SCHEDULE_BLOCK) {
    if (void* payload = make_letter_payload(letter)) {
      rereads_.push_back({reinterpret_cast<std::uintptr_t>(payload), tag, false});
      notify(MSG_READ_ALL, payload);
    }
  }
}
