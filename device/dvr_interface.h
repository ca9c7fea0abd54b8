// The recorder module: finds recorders among the drive letters D to Z, keeps
// the ones it knows, decides which one may be connected and serves the
// bridge's read and write requests. All recorder I/O runs on its worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/model_table.h"
#include "device/module.h"
#include "device/scsi.h"

// Kinds of recorder drive.
constexpr std::int32_t kDriveKindConnectable = 1;  // no marker files: may be connected
constexpr std::int32_t kDriveKindTracked = 2;      // all four marker files: never connected

// {0, 0} stands for no entry.
struct DriveEntry {
  std::uint8_t drive_letter = 0;
  std::int32_t kind = 0;
};

// Compared with INQUIRY bytes 8 to 35 (vendor, product, revision) as a C string,
// so only the vendor word and the zero after it take part.
constexpr std::size_t kRecorderIdentityLength = 28;
static_assert(sizeof(kBrandWord) == 6, "the vendor word fills five of the eight vendor bytes");
constexpr std::uint8_t kRecorderIdentity[1][kRecorderIdentityLength] = {
    {kBrandWord[0], kBrandWord[1], kBrandWord[2], kBrandWord[3], kBrandWord[4], 0, 0, 0,
     'D', 'V', 'R', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
     '0', '1', '0', '0'},
};

// Marker files whose presence in a recorder's root makes it kind 2, in the
// order they are looked for.
constexpr const char* kRecorderMarkerFiles[] = {"info.dat", "schedule.dat", "settings.dat",
                                                "time.dat"};

// The recorder drives the module knows. Every operation holds the lock.
class DriveMap {
 public:
  std::uint8_t Count() const;
  bool Contains(char letter) const;
  // Adds the letter (kind from its marker files) unless known; returns the
  // entry the map now holds for it.
  DriveEntry Add(char letter);
  void Remove(char letter);
  // Sets the kind of a known letter.
  void SetKind(char letter, std::int32_t kind);
  DriveEntry EntryAt(std::size_t position) const;
  DriveEntry Find(char letter) const;
  // The letters of all entries, taken in one hold of the lock.
  std::vector<char> Letters() const;
  std::size_t CountOfKind(std::int32_t kind) const;

 private:
  std::vector<DriveEntry> entries_;
  mutable std::mutex lock_;
};

// How often a page read is tried before the full read counts as failed.
constexpr int kPageReadAttempts = 3;

// Tests on one drive letter; each opens and closes the volume it needs.
bool is_recorder_drive(char letter);
bool has_medium(char letter);
bool has_data_files(char letter);

class dvr_interface final : public module {
 public:
  dvr_interface();
  ~dvr_interface();
  dvr_interface(const dvr_interface&) = delete;
  dvr_interface& operator=(const dvr_interface&) = delete;

  // GUI thread: only post messages; the drives are probed on the worker.
  void scan_drives();
  void recheck_drives();

  void handle_message(ModuleMessage* message) override;

  const DriveMap& drives() const { return *drives_; }

 private:
  void on_drive_candidate(char letter);
  void on_drive_recheck(char letter);
  // A known recorder whose drive was mounted since its kind was decided has
  // it decided again from the marker files in its new root: one that turns
  // out tracked goes (MSG_DEVICE_REMOVED), one that turns out connectable is
  // connected as when it was added. True when that sent MSG_DEVICE_CONNECT.
  bool redecide_kind(char letter);
  void on_device_connect(char letter);
  // owner_failed: the read was queued by a write of a sync that has failed
  // since (a read asked for by a connect or by the bridge has no owner).
  void on_read_all(char letter, bool owner_failed);
  void on_read_next_block(const DeviceRecord& request);
  void on_write(std::int32_t id, const DeviceRecord& request);
  void send_letter(std::int32_t id, char letter);
  void send_record(std::int32_t id, const DeviceRecord& record);
  void send_data_read(const DeviceRecord& record, const ClockReadBack& clock);
  // The clock's read-back as of now, just after a read of the clock page.
  ClockReadBack clock_read_back() const;
  // A full read that could not be completed with the card in: nothing is
  // sent, and the drive is read again on the next device change.
  void read_failed(char letter, const char* what);
  // The medium test of a request failed: MSG_NO_MEDIUM, and the drive is
  // looked at again on the next device change.
  void gone(char letter);
  bool take_unread(char letter);
  // Whether the full read with this payload was queued by a sync that has
  // failed since; forgets the read.
  bool take_reread_failed(const void* payload);
  // A write of the sync with this tag failed (or found no medium).
  void sync_failed(SyncTag tag);
  // A stored schedule block that names another block than the one asked
  // for is taken as that one; logged once per connection of the drive.
  void take_as_block(char letter, DeviceRecord& record, std::uint8_t asked);

  std::unique_ptr<DriveMap> drives_;
  // Worker thread only. The drive root each known recorder had when its
  // kind was decided (empty: not mounted then).
  std::map<char, std::string> roots_;
  // Letters (bit n: 'A' + n) whose last full read failed; the GUI thread's
  // scans look at it.
  std::atomic<std::uint32_t> unread_{0};
  // Worker thread only. The full reads queued after writes and not yet
  // handled, by payload address (a MSG_READ_ALL's payload size cannot be
  // told, and it stays allocated until this worker has handled it), with the
  // tag of the sync each belongs to. Once a write of that sync fails, its
  // reads are not reported (they would load the recorder's old or partly
  // written data over the user's choices as if saved); other syncs' reads
  // are.
  struct Reread {
    std::uintptr_t payload;
    SyncTag tag;
    bool failed;
  };
  std::vector<Reread> rereads_;
  // Worker thread only. A write of the sync of the last write failed: the
  // rest of its blocks are not written.
  bool last_sync_failed_ = false;
  // Worker thread only. Whether the last write handled may be followed by
  // schedule blocks of the same sync: it was a settings write or a block
  // other than block 0.
  bool blocks_may_follow_ = false;
  // Worker thread only. The tag of the last write handled, and the letters
  // (bit n: 'A' + n) whose block mismatch was logged since they connected.
  SyncTag last_write_tag_ = 0;
  std::uint32_t mismatch_logged_ = 0;
  // Worker thread only. The last clock write that the request call took:
  // its tag (0: none), the time it sent and when it ended.
  SyncTag clock_write_tag_ = 0;
  std::int64_t clock_written_ = 0;
  bool clock_written_pc_ = false;  // that write sent the PC's time
  std::chrono::steady_clock::time_point clock_written_at_{};
};
