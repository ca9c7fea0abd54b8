// SCSI pass-through requests and the recorder's vendor mode pages, and the
// DeviceRecord that carries the page images between the two modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/drive_access.h"
#include "platform/local_time.h"

// Vendor mode pages.
constexpr std::uint8_t kPageInfo = 0x27;      // 32 bytes, read only
constexpr std::uint8_t kPageClock = 0x24;     // 12 bytes
constexpr std::uint8_t kPageSettings = 0x25;  // 48 bytes
constexpr std::uint8_t kPageSchedule = 0x28;  // 48 bytes per block, block in the subpage
constexpr std::size_t kInfoPageLength = 32;
constexpr std::size_t kClockPageLength = 12;
constexpr std::size_t kSettingsPageLength = 48;
constexpr std::size_t kSchedulePageLength = 48;

// Payload of every request about one recorder and of MSG_DATA_READ.
// Zero-filled when created (value-initialise: DeviceRecord r{};).
struct DeviceRecord {
  std::uint8_t drive_letter;            // upper-case ASCII letter
  std::uint8_t information[32];         // image of page 0x27
  std::int64_t time;                    // seconds since 1970 UTC; 0 in MSG_WRITE_TIME = now
  std::int32_t utc_offset;              // seconds east of UTC
  std::int32_t daylight_saving;         // the program writes 0
  std::uint8_t settings[48];            // image of page 0x25
  std::uint8_t schedule_packet[48];     // one page 0x28 block; byte 1 = block index
};
static_assert(sizeof(DeviceRecord) == 152, "DeviceRecord is a 152-byte payload");

// Information bytes mean nothing to the program in a write request, so the
// bridge marks the writes of each sync with a tag there; the recorder module
// stamps every full read with the tag of the last write it handled before the
// read (0 while it has handled none), so the window knows which syncs a read
// comes after.
constexpr std::size_t kRecordTagByte = 0;

// A sync's tag in full. Many more syncs than a byte counts may be in flight
// on a slow recorder, so a write request carries its tag in information
// bytes 0 to 3 (little-endian; the recorder is sent none of them), and a
// full read, a write failure and the clock's read-back report it whole.
using SyncTag = std::uint32_t;
constexpr std::size_t kRecordTagBytes = 4;

// A tag's four bytes, little-endian, at `bytes`.
inline void put_tag_bytes(std::uint8_t* bytes, SyncTag tag) {
  for (std::size_t i = 0; i < kRecordTagBytes; ++i) bytes[i] = static_cast<std::uint8_t>(tag >> (8 * i));
}

inline SyncTag tag_from_bytes(const std::uint8_t* bytes) {
  SyncTag tag = 0;
  for (std::size_t i = 0; i < kRecordTagBytes; ++i) tag |= static_cast<SyncTag>(bytes[i]) << (8 * i);
  return tag;
}

inline void put_sync_tag(DeviceRecord& record, SyncTag tag) { put_tag_bytes(record.information + kRecordTagByte, tag); }

inline SyncTag sync_tag_of(const DeviceRecord& record) { return tag_from_bytes(record.information + kRecordTagByte); }

// MSG_WRITE_FAILED's payload: the drive letter, then the failed sync's tag
// (little-endian), so byte 1 is the tag's low byte.
constexpr std::size_t kWriteFailedSize = 1 + kRecordTagBytes;

// How the clock in a MSG_DATA_READ relates to the last clock write, both
// times taken on the recorder module's thread: the recorder's clock ran on
// from the written time for as long as lay between the two requests.
struct ClockReadBack {
  SyncTag write_tag = 0;            // tag of the last clock write kept by the request call; 0: none
  std::int64_t written = 0;         // the time that write sent
  std::int64_t ms_since_write = 0;  // from the end of that write to the end of this clock read
  // The PC's clock, as a clock write of "now" sends it, at the end of this
  // clock read: whether the recorder keeps the PC's time needs no write.
  std::int64_t pc_time = 0;
};

// MSG_DATA_READ's payload: the record, then the clock's read-back, then the
// tag of the last write handled before the read (0: none).
struct DataRead {
  DeviceRecord record;
  ClockReadBack clock;
  SyncTag stamp = 0;
};

// The request area handed to the driver, then what the driver does not see.
struct ScsiRequest {
  std::uint8_t buffer[platform::kPassThroughBufferSize];
  platform::VolumeHandle volume = platform::kInvalidVolume;
  std::uint32_t bytes_returned = 0;
};

// Offsets and values of the pass-through buffer (little-endian fields).
namespace scsi_layout {
constexpr std::size_t kLength = 0;               // u16: 44
constexpr std::size_t kScsiStatus = 2;           // u8, filled by the driver
constexpr std::size_t kPathId = 3;
constexpr std::size_t kTargetId = 4;
constexpr std::size_t kLun = 5;
constexpr std::size_t kCdbLength = 6;            // 6
constexpr std::size_t kSenseInfoLength = 7;      // 18
constexpr std::size_t kDataIn = 8;               // 1 in, 0 out
constexpr std::size_t kDataTransferLength = 12;  // u32: 63
constexpr std::size_t kTimeOutValue = 16;        // u32: 30 s
constexpr std::size_t kDataBufferOffset = 20;    // u32: 62
constexpr std::size_t kSenseInfoOffset = 24;     // u32: 44
constexpr std::size_t kCdb = 28;                 // 16 bytes
constexpr std::size_t kSense = 44;               // 18 bytes
constexpr std::size_t kData = 62;                // 63 bytes
constexpr std::size_t kPageData = 68;            // page data within a MODE SENSE reply

constexpr std::uint16_t kHeaderLength = 44;
constexpr std::uint8_t kCdbSize = 6;
constexpr std::uint8_t kSenseSize = 18;
constexpr std::uint32_t kTransferSize = 63;
constexpr std::uint32_t kTimeOutSeconds = 30;
constexpr std::uint8_t kDirectionIn = 1;
constexpr std::uint8_t kDirectionOut = 0;

constexpr std::uint8_t kOpInquiry = 0x12;
constexpr std::uint8_t kOpModeSense6 = 0x1A;
constexpr std::uint8_t kOpModeSelect6 = 0x15;
}  // namespace scsi_layout

// Low-level operations on an open request. True on success; on failure the
// output is left untouched. The request area is zeroed and filled afresh for
// every command. A request fails when the call fails (the transport did not
// carry it), when the device's status is not GOOD (CHECK CONDITION even with
// the whole length moved), or when the reply ends, by the transfer length the
// driver reports back, before the data the caller needs.
bool open_volume(ScsiRequest& request, char drive_letter);
void close_volume(ScsiRequest& request);  // also marks the request closed
// Copies the 63 data bytes; needs the 36 bytes of standard INQUIRY data.
bool scsi_inquiry(ScsiRequest& request, std::uint8_t (&output)[63]);
// Copies n (at most 57) page bytes from buffer offset 68.
bool scsi_mode_sense(ScsiRequest& request, std::uint8_t* output, std::size_t n,
                     std::uint8_t page, std::uint8_t subpage);
// Sends the parameter list {n + 6, 0, 0, 0, page, n, data, zeros}; n at most 57.
bool scsi_mode_select(ScsiRequest& request, std::size_t n, const std::uint8_t* page_data,
                      std::uint8_t page);

// Page reads and writes; each opens the volume, sends one request and closes it.
// A read copies into the record only on success; a schedule read asks for
// the block that packet byte 1 names and overwrites it with the returned one.
// write_time_page first turns a time of 0 into now_as_standard_time() and
// leaves that value in the record.
bool read_info_page(DeviceRecord& record);
bool read_time_page(DeviceRecord& record);
bool write_time_page(DeviceRecord& record);
bool read_settings_page(DeviceRecord& record);
bool write_settings_page(DeviceRecord& record);
bool read_schedule_page(DeviceRecord& record);
bool write_schedule_page(DeviceRecord& record);

// The last failed request of the calling thread, for the log.
struct ScsiFailure {
  bool call_failed = false;   // the pass-through call itself failed
  std::uint8_t opcode = 0;
  std::uint8_t page = 0;
  std::uint8_t subpage = 0;
  std::uint8_t status = 0;    // the device's status byte
  std::uint32_t transferred = 0;  // data bytes moved
  std::uint8_t sense[18] = {};
};
ScsiFailure last_scsi_failure();

// One line: command, page, status, length and the sense bytes.
std::string describe(const ScsiFailure& failure);

