#include "device/dvr_interface.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/drive_access.h"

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

// ---------------------------------------------------------------------------
// dvr_interface

dvr_interface::dvr_interface() : drives_(new DriveMap) {}

dvr_interface::~dvr_interface() {
  // The worker may be inside handle_message, which uses the map.
  stop_worker();
  drives_.reset();
}

void dvr_interface::scan_drives() {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (!drives_->Contains(letter)) send_letter(MSG_DRIVE_CANDIDATE, letter);
  }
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
      on_read_all(letter);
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
  if (drives_->Contains(letter) || !is_recorder_drive(letter)) return;
  DriveEntry entry = drives_->Add(letter);
  if (entry.kind == kDriveKindConnectable && drives_->CountOfKind(kDriveKindConnectable) == 1) {
    send_letter(MSG_DEVICE_CONNECT, letter);
  }
}

void dvr_interface::on_drive_recheck(char letter) {
  if (!drives_->Contains(letter) || is_recorder_drive(letter)) return;
  DriveEntry entry = drives_->Find(letter);
  drives_->Remove(letter);
  if (entry.kind == kDriveKindConnectable) send_letter(MSG_DEVICE_REMOVED, letter);
}

void dvr_interface::on_device_connect(char letter) {
  if (has_medium(letter)) {
    send_letter(MSG_CONNECTED, letter);
    send_letter(MSG_READ_ALL, letter);
  } else {
    send_letter(MSG_NO_MEDIUM, letter);
  }
}

void dvr_interface::on_read_all(char letter) {
  if (!has_medium(letter)) {
    send_letter(MSG_NO_MEDIUM, letter);
    return;
  }
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(letter);
  record.schedule_packet[1] = 0;
  const bool info = read_info_page(record);
  const bool clock = read_time_page(record);
  const bool settings = read_settings_page(record);
  const bool schedule = read_schedule_page(record);
  // A recorder pulled out halfway must not be reported as a recorder with
  // empty pages.
  if (!(info && clock && settings && schedule) && !has_medium(letter)) {
    send_letter(MSG_NO_MEDIUM, letter);
    return;
  }
  send_record(MSG_DATA_READ, record);
}

void dvr_interface::on_read_next_block(const DeviceRecord& request) {
  const char letter = static_cast<char>(request.drive_letter);
  if (!has_medium(letter)) {
    send_letter(MSG_NO_MEDIUM, letter);
    return;
  }
  DeviceRecord record = request;
  const std::uint8_t block = record.schedule_packet[1];
  const bool clock = read_time_page(record);
  const bool schedule = read_schedule_page(record);
  record.schedule_packet[1] = block;
  if (!(clock && schedule) && !has_medium(letter)) {
    send_letter(MSG_NO_MEDIUM, letter);
    return;
  }
  send_record(MSG_DATA_READ, record);
}

void dvr_interface::on_write(std::int32_t id, const DeviceRecord& request) {
  const char letter = static_cast<char>(request.drive_letter);
  if (!has_medium(letter)) {
    send_letter(MSG_NO_MEDIUM, letter);
    return;
  }
  DeviceRecord record = request;
  switch (id) {
    case MSG_WRITE_TIME:
      record.utc_offset = utc_offset_seconds();
      record.daylight_saving = 0;
      write_time_page(record);
      break;
    case MSG_WRITE_SETTINGS:
      write_settings_page(record);
      break;
    case MSG_WRITE_SCHEDULE:
    case MSG_WRITE_SCHEDULE_BLOCK:
      write_schedule_page(record);
      break;
    default:
      return;
  }
  // Whatever the write's result, show what the recorder holds now; the
  // blocks before the last one of a schedule are read back only once, at the end.
  if (id != MSG_WRITE_SCHEDULE_BLOCK) send_letter(MSG_READ_ALL, letter);
}
