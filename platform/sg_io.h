// The Linux side of one pass-through request: the 128-byte request area (see
// device/scsi.h) translated into an SG_IO request on a block device, and the
// result mapped back into the area.
#pragma once

#include <cstdint>
#include <functional>

#include <scsi/sg.h>

#include "platform/drive_access.h"

namespace platform {

// Sends one SG_IO request; returns what ioctl(fd, SG_IO, hdr) returns (errno
// set on -1). Injectable so the translation can be tested without a device.
using SgIoFunction = std::function<int(int fd, sg_io_hdr_t* hdr)>;

// The real ioctl.
int system_sg_io(int fd, sg_io_hdr_t* hdr);

// Kernel status values the translation looks at.
namespace sg_status {
constexpr unsigned kHostOk = 0x00;         // DID_OK
constexpr unsigned kDriverMask = 0x0F;     // low nibble: driver status proper
constexpr unsigned kDriverOk = 0x00;       // DRIVER_OK
constexpr unsigned kDriverSense = 0x08;    // DRIVER_SENSE: sense data came back
constexpr unsigned kMillisPerSecond = 1000;
}  // namespace sg_status

// Whether the request in the area sends data to the device.
bool sends_data_to_device(const std::uint8_t (&buffer)[kPassThroughBufferSize]);

// Marks a request that was not sent: no data moved, no bytes returned.
void refuse_unsent(std::uint8_t (&buffer)[kPassThroughBufferSize], std::uint32_t& bytes_returned);

// Carries out the request in `buffer` on `fd`. True when the command reached
// the device and came back: the device's status byte, sense and data then lie
// in the area, and the transfer-length field holds the bytes actually moved.
// False when the area is malformed (nothing sent), the ioctl fails, or the
// host adapter or driver report a transport failure.
bool sg_pass_through(int fd, std::uint8_t (&buffer)[kPassThroughBufferSize],
                     std::uint32_t& bytes_returned, const SgIoFunction& sg_io);

}  // namespace platform
