#include "platform/sg_io.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Fields of the request area (layout of device/scsi.h).
constexpr std::size_t kLength = 0;
constexpr std::size_t kScsiStatus = 2;
constexpr std::size_t kCdbLength = 6;
constexpr std::size_t kSenseInfoLength = 7;
constexpr std::size_t kDataIn = 8;
constexpr std::size_t kDataTransferLength = 12;
constexpr std::size_t kTimeOutValue = 16;
constexpr std::size_t kDataBufferOffset = 20;
constexpr std::size_t kSenseInfoOffset = 24;
constexpr std::size_t kCdb = 28;
constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kMaxCdb = 16;

// Directions as the request area names them.
constexpr std::uint8_t kDataOut = 0;
constexpr std::uint8_t kDataInDirection = 1;
constexpr std::uint8_t kDataUnspecified = 2;

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool fits(std::uint32_t offset, std::uint32_t length) {
  return offset <= kPassThroughBufferSize && length <= kPassThroughBufferSize - offset;
}

}  // namespace

int system_sg_io(int fd, sg_io_hdr_t* hdr) { return ::ioctl(fd, SG_IO, hdr); }

bool sends_data_to_device(const std::uint8_t (&buffer)[kPassThroughBufferSize]) {
  return buffer[kDataIn] == kDataOut && get_u32(buffer + kDataTransferLength) != 0;
}

void refuse_unsent(std::uint8_t (&buffer)[kPassThroughBufferSize], std::uint32_t& bytes_returned) {
  put_u32(buffer + kDataTransferLength, 0);
  bytes_returned = 0;
}

bool sg_pass_through(int fd, std::uint8_t (&buffer)[kPassThroughBufferSize],
                     std::uint32_t& bytes_returned, const SgIoFunction& sg_io) {
  bytes_returned = 0;
  // Once the request was sent, the transfer-length field says on return how
  // much moved, also when nothing did: read what it asks for first.
  const std::uint16_t length =
      static_cast<std::uint16_t>(buffer[kLength] | buffer[kLength + 1] << 8);
  const std::uint8_t cdb_length = buffer[kCdbLength];
  const std::uint8_t sense_length = buffer[kSenseInfoLength];
  const std::uint8_t direction = buffer[kDataIn];
  const std::uint32_t data_length = get_u32(buffer + kDataTransferLength);
  const std::uint32_t timeout_s = get_u32(buffer + kTimeOutValue);
  const std::uint32_t data_offset = get_u32(buffer + kDataBufferOffset);
  const std::uint32_t sense_offset = get_u32(buffer + kSenseInfoOffset);

  // Refuse an area that does not describe itself, as the driver would.
  const bool well_formed =
      length == kHeaderSize && cdb_length != 0 && cdb_length <= kMaxCdb &&
      (direction == kDataOut || direction == kDataInDirection || direction == kDataUnspecified) &&
      fits(data_offset, data_length) && fits(sense_offset, sense_length) &&
      (data_length == 0 || data_offset >= kHeaderSize) && (sense_length == 0 || sense_offset >= kHeaderSize) &&
      timeout_s <= UINT32_MAX / sg_status::kMillisPerSecond;
  // Left as it was: it says nothing trustworthy to write back into.
  if (!well_formed) return false;

  std::uint8_t cdb[kMaxCdb] = {};
  std::memcpy(cdb, buffer + kCdb, cdb_length);
  std::uint8_t sense[kPassThroughBufferSize] = {};
  std::uint8_t data[kPassThroughBufferSize] = {};
  if (direction == kDataOut) std::memcpy(data, buffer + data_offset, data_length);

  // Without a direction no data moves, as with an unspecified transfer.
  const bool moves_data = data_length != 0 && direction != kDataUnspecified;
  const bool data_in = moves_data && direction == kDataInDirection;

  sg_io_hdr_t hdr;
  std::memset(&hdr, 0, sizeof hdr);
  hdr.interface_id = 'S';
  hdr.dxfer_direction =
      !moves_data ? SG_DXFER_NONE : (data_in ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV);
  hdr.cmd_len = cdb_length;
  hdr.cmdp = cdb;
  hdr.dxfer_len = moves_data ? data_length : 0;
  hdr.dxferp = moves_data ? data : nullptr;
  hdr.mx_sb_len = sense_length;
  hdr.sbp = sense;
  hdr.timeout = timeout_s * sg_status::kMillisPerSecond;

  int rc;
  do {
    rc = sg_io(fd, &hdr);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    refuse_unsent(buffer, bytes_returned);
    return false;
  }

  // The device's own answer goes where the area says, whatever it is.
  buffer[kScsiStatus] = hdr.status;
  std::uint32_t sense_written = hdr.sb_len_wr < sense_length ? hdr.sb_len_wr : sense_length;
  std::memcpy(buffer + sense_offset, sense, sense_written);
  buffer[kSenseInfoLength] = static_cast<std::uint8_t>(sense_written);
  // The ioctl "succeeds" even when the command never reached the device or
  // never came back: the host adapter and driver say so. Then no data can
  // be trusted to have moved, whatever the residue says (it stays 0 for a
  // command that was never sent).
  const unsigned driver = hdr.driver_status & sg_status::kDriverMask;
  const bool carried = hdr.host_status == sg_status::kHostOk &&
                       (driver == sg_status::kDriverOk || driver == sg_status::kDriverSense);
  std::uint32_t moved = carried ? hdr.dxfer_len : 0;
  if (hdr.resid > 0)
    moved = static_cast<std::uint32_t>(hdr.resid) < moved
                ? moved - static_cast<std::uint32_t>(hdr.resid)
                : 0;
  if (data_in) std::memcpy(buffer + data_offset, data, moved);
  put_u32(buffer + kDataTransferLength, moved);
  bytes_returned = data_in ? data_offset + moved : sense_offset + sense_written;
  return carried;
}

}  // namespace platform
