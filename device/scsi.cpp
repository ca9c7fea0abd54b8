#include "device/scsi.h"

#include <cstdio>
#include <cstring>
#include <ctime>


namespace {

using namespace scsi_layout;

// Largest page that fits the 63-byte transfer behind its 6 header bytes.
constexpr std::size_t kPageHeaderSize = 6;
// A MODE SENSE(6) reply: the 4-byte mode parameter header, whose byte 3 gives
// the length of the block descriptors that follow it, then the 2-byte page
// header and the page.
constexpr std::size_t kModeHeaderSize = 4;
constexpr std::size_t kBlockDescriptorLengthByte = 3;
constexpr std::size_t kPageCodeAndLengthSize = 2;
constexpr std::size_t kMaxPageLength = kTransferSize - kPageHeaderSize;  // 57
// Standard INQUIRY data ends after the revision bytes (35).
constexpr std::uint32_t kInquiryMinimum = 36;
// Page codes are six bits; the two bits above select page control / PS, which
// the program always leaves 0.
constexpr std::uint8_t kPageCodeMask = 0x3F;

static_assert(kData + kTransferSize + 3 == platform::kPassThroughBufferSize,
              "data area and tail fill the request area");
static_assert(kPageData == kData + kModeHeaderSize + kPageCodeAndLengthSize,
              "without block descriptors the page data follows the mode and page headers");

using Cdb = std::uint8_t[kCdbSize];

constexpr std::uint8_t kStatusGood = 0x00;

// What the last failed request of this thread looked like, for the log.
thread_local ScsiFailure last_failure;

void note_failure(const ScsiRequest& request, bool call_failed) {
  last_failure = ScsiFailure{};
  last_failure.call_failed = call_failed;
  last_failure.opcode = request.buffer[kCdb];
  if (last_failure.opcode == kOpModeSelect6) {
    // The page and the schedule block travel in the parameter list.
    last_failure.page = request.buffer[kData + 4];
    last_failure.subpage = request.buffer[kData + 7];
  } else {
    last_failure.page = request.buffer[kCdb + 2];
    last_failure.subpage = request.buffer[kCdb + 3];
  }
  last_failure.status = request.buffer[kScsiStatus];
  const std::uint32_t moved = static_cast<std::uint32_t>(request.buffer[kDataTransferLength]) |
          static_cast<std::uint32_t>(request.buffer[kDataTransferLength + 1]) << 8 |
          static_cast<std::uint32_t>(request.buffer[kDataTransferLength + 2]) << 16 |
          static_cast<std::uint32_t>(request.buffer[kDataTransferLength + 3]) << 24;
  last_failure.transferred = moved;
  std::memcpy(last_failure.sense, request.buffer + kSense, sizeof last_failure.sense);
}

void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// --- command blocks ---------------------------------------------------------

void inquiry_cdb(Cdb& cdb) {
  cdb[0] = kOpInquiry;
  cdb[1] = 0;  // no EVPD: standard data
  cdb[2] = 0;
  cdb[3] = 0;
  cdb[4] = static_cast<std::uint8_t>(kTransferSize);  // allocation length
  cdb[5] = 0;
}

void mode_sense6_cdb(Cdb& cdb, std::uint8_t page, std::uint8_t subpage) {
  cdb[0] = kOpModeSense6;
  cdb[1] = 0;                       // block descriptors allowed
  cdb[2] = page & kPageCodeMask;    // page control 0: current values
  cdb[3] = subpage;
  cdb[4] = static_cast<std::uint8_t>(kTransferSize);  // allocation length
  cdb[5] = 0;
}

void mode_select6_cdb(Cdb& cdb) {
  cdb[0] = kOpModeSelect6;
  cdb[1] = 0;  // neither page format nor save pages
  cdb[2] = 0;
  cdb[3] = 0;
  cdb[4] = static_cast<std::uint8_t>(kTransferSize);  // parameter list length
  cdb[5] = 0;
}

// Zeroes the whole area and fills the pass-through header for one command.
void prepare(ScsiRequest& request, const Cdb& cdb, std::uint8_t direction) {
  std::uint8_t* b = request.buffer;
  std::memset(b, 0, sizeof request.buffer);
  put_u16(b + kLength, kHeaderLength);
  b[kCdbLength] = kCdbSize;
  b[kSenseInfoLength] = kSenseSize;
  b[kDataIn] = direction;
  put_u32(b + kDataTransferLength, kTransferSize);
  put_u32(b + kTimeOutValue, kTimeOutSeconds);
  put_u32(b + kDataBufferOffset, static_cast<std::uint32_t>(kData));
  put_u32(b + kSenseInfoOffset, static_cast<std::uint32_t>(kSense));
  std::memcpy(b + kCdb, cdb, kCdbSize);
  request.bytes_returned = 0;
}

// The call can succeed while the device refused the command: only GOOD
// status means the data area holds an answer.
bool send(ScsiRequest& request) {
  if (request.volume == platform::kInvalidVolume) return false;
  if (!platform::drive_access().pass_through(request.volume, request.buffer,
                                             request.bytes_returned)) {
    note_failure(request, true);
    return false;
  }
  if (request.buffer[kScsiStatus] != kStatusGood) {
    note_failure(request, false);
    return false;
  }
  return true;
}

// Data bytes the device actually moved, as the driver reports them back in
// the transfer-length field.
std::uint32_t transferred(const ScsiRequest& request) {
  std::uint32_t n = get_u32(request.buffer + kDataTransferLength);
  return n < kTransferSize ? n : kTransferSize;
}

// One page read on its own open and close of the volume.
bool read_page(char letter, std::uint8_t* output, std::size_t n, std::uint8_t page,
               std::uint8_t subpage) {
  ScsiRequest request;
  if (!open_volume(request, letter)) return false;
  bool ok = scsi_mode_sense(request, output, n, page, subpage);
  close_volume(request);
  return ok;
}

bool write_page(char letter, const std::uint8_t* data, std::size_t n, std::uint8_t page) {
  ScsiRequest request;
  if (!open_volume(request, letter)) return false;
  bool ok = scsi_mode_select(request, n, data, page);
  close_volume(request);
  return ok;
}

char letter_of(const DeviceRecord& record) { return static_cast<char>(record.drive_letter); }

}  // namespace

bool open_volume(ScsiRequest& request, char drive_letter) {
  request.volume = platform::drive_access().open_volume(drive_letter);
  return request.volume != platform::kInvalidVolume;
}

void close_volume(ScsiRequest& request) {
  if (request.volume == platform::kInvalidVolume) return;
  platform::drive_access().close_volume(request.volume);
  request.volume = platform::kInvalidVolume;
}

bool scsi_inquiry(ScsiRequest& request, std::uint8_t (&output)[63]) {
  Cdb cdb;
  inquiry_cdb(cdb);
  prepare(request, cdb, kDirectionIn);
  if (!send(request)) return false;
  // Too short to hold vendor, product and revision: nothing usable came back.
  if (transferred(request) < kInquiryMinimum) {
    note_failure(request, false);
    return false;
  }
  std::memcpy(output, request.buffer + kData, sizeof output);
  return true;
}

bool scsi_mode_sense(ScsiRequest& request, std::uint8_t* output, std::size_t n,
                     std::uint8_t page, std::uint8_t subpage) {
  if (output == nullptr || n > kMaxPageLength) return false;
  Cdb cdb;
  mode_sense6_cdb(cdb, page, subpage);
  prepare(request, cdb, kDirectionIn);
  if (!send(request)) return false;
  // The recorder sends no block descriptors, other targets may: the page
  // follows as many as the header declares. A reply that ends before the
  // page does would hand back zeros or other bytes as page data.
  const std::size_t page_at = kModeHeaderSize + request.buffer[kData + kBlockDescriptorLengthByte] +
                              kPageCodeAndLengthSize;
  if (transferred(request) < page_at + n) {
    note_failure(request, false);
    return false;
  }
  std::memcpy(output, request.buffer + kData + page_at, n);
  return true;
}

bool scsi_mode_select(ScsiRequest& request, std::size_t n, const std::uint8_t* page_data,
                      std::uint8_t page) {
  if ((page_data == nullptr && n != 0) || n > kMaxPageLength) return false;
  Cdb cdb;
  mode_select6_cdb(cdb);
  prepare(request, cdb, kDirectionOut);
  std::uint8_t* list = request.buffer + kData;
  list[0] = static_cast<std::uint8_t>(n + kPageHeaderSize);
  // list[1..3]: medium type, device-specific parameter, block descriptor length: 0
  list[4] = page & kPageCodeMask;
  list[5] = static_cast<std::uint8_t>(n);
  if (n != 0) std::memcpy(list + kPageHeaderSize, page_data, n);
  return send(request);
}

bool read_info_page(DeviceRecord& record) {
  return read_page(letter_of(record), record.information, kInfoPageLength, kPageInfo, 0);
}

bool read_time_page(DeviceRecord& record) {
  std::uint8_t page[kClockPageLength];
  if (!read_page(letter_of(record), page, sizeof page, kPageClock, 0)) return false;
  record.time = static_cast<std::int64_t>(get_u32(page));
  record.utc_offset = static_cast<std::int32_t>(get_u32(page + 4));
  record.daylight_saving = static_cast<std::int32_t>(get_u32(page + 8));
  return true;
}

bool write_time_page(DeviceRecord& record) {
  if (record.time == 0) record.time = now_as_standard_time();
  std::uint8_t page[kClockPageLength];
  put_u32(page, static_cast<std::uint32_t>(record.time));  // the recorder keeps 32 bits
  put_u32(page + 4, static_cast<std::uint32_t>(record.utc_offset));
  put_u32(page + 8, static_cast<std::uint32_t>(record.daylight_saving));
  return write_page(letter_of(record), page, sizeof page, kPageClock);
}

bool read_settings_page(DeviceRecord& record) {
  return read_page(letter_of(record), record.settings, kSettingsPageLength, kPageSettings, 0);
}

bool write_settings_page(DeviceRecord& record) {
  return write_page(letter_of(record), record.settings, kSettingsPageLength, kPageSettings);
}

bool read_schedule_page(DeviceRecord& record) {
  // The packet as the recorder returned it, its own block index included:
  // only the caller knows which block it needs.
  return read_page(letter_of(record), record.schedule_packet, kSchedulePageLength, kPageSchedule,
                   record.schedule_packet[1]);
}

bool write_schedule_page(DeviceRecord& record) {
  return write_page(letter_of(record), record.schedule_packet, kSchedulePageLength,
                    kPageSchedule);
}

ScsiFailure last_scsi_failure() { return last_failure; }

std::string describe(const ScsiFailure& failure) {
  char text[160];
  int n = std::snprintf(text, sizeof text,
                        "command 0x%02X page 0x%02X subpage %u: %s, status 0x%02X, %u bytes, sense",
                        failure.opcode, failure.page & 0x3F, failure.subpage,
                        failure.call_failed ? "request failed" : "refused or short",
                        failure.status, failure.transferred);
  for (std::uint8_t byte : failure.sense) {
    if (n < 0 || static_cast<std::size_t>(n) + 4 > sizeof text) break;
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " %02X", byte);
  }
  return text;
}
