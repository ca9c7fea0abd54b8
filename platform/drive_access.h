// The operating-system seam under the recorder link: what the recorder code
// needs from the drives, and nothing more. One implementation talks to real
// removable block devices (linux_drive_access), one to in-process simulated
// recorders (simulated_recorder). Which one is used is chosen once, at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Kinds of drive root, as the recorder code distinguishes them.
enum class DriveType {
  kUnknown = 0,
  kNoRootDir = 1,  // no drive behind the letter
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdRom = 5,
  kRamDisk = 6,
};

// An open volume. Plain value; kInvalidVolume stands for a failed open.
using VolumeHandle = std::intptr_t;
constexpr VolumeHandle kInvalidVolume = -1;

// Size of the pass-through request area (see device/scsi.h for its layout).
constexpr std::size_t kPassThroughBufferSize = 128;

class DriveAccess {
 public:
  virtual ~DriveAccess() = default;

  // Type of the drive root of a letter ('A' to 'Z').
  virtual DriveType drive_type(char letter) = 0;
  // Opens the volume of a drive letter for reading and writing. Never blocks
  // on a missing medium. kInvalidVolume on failure.
  virtual VolumeHandle open_volume(char letter) = 0;
  // Sends one SCSI pass-through request. The buffer is the 128-byte request
  // area, read and written in place. False when the request could not be
  // carried out (the device's own status and sense land in the buffer).
  virtual bool pass_through(VolumeHandle volume,
                            std::uint8_t (&buffer)[kPassThroughBufferSize],
                            std::uint32_t& bytes_returned) = 0;
  // The drive-geometry request: true only while a medium is present.
  virtual bool drive_geometry(VolumeHandle volume) = 0;
  virtual void close_volume(VolumeHandle volume) = 0;
  // Whether a file of that name exists directly in the drive's root.
  virtual bool root_file_exists(char letter, const std::string& name) = 0;
  // The folder that is the drive's root (where its filesystem is mounted),
  // ending without a separator; empty when the drive has none.
  virtual std::string drive_root(char letter) = 0;
};

// The implementation in use. Until one is installed this is the Linux one.
DriveAccess& drive_access();
// The same, shared: for a caller that must keep it alive across a swap.
std::shared_ptr<DriveAccess> current_drive_access();
// Installs an implementation (at start-up, or by a test before it creates
// recorder modules). Not thread-safe against concurrent recorder I/O.
// Null goes back to the Linux implementation.
void install_drive_access(std::shared_ptr<DriveAccess> access);

// Installs an implementation for the lifetime of a scope, then restores the
// previous one.
class ScopedDriveAccess {
 public:
  explicit ScopedDriveAccess(std::shared_ptr<DriveAccess> access);
  ~ScopedDriveAccess();
  ScopedDriveAccess(const ScopedDriveAccess&) = delete;
  ScopedDriveAccess& operator=(const ScopedDriveAccess&) = delete;

 private:
  std::shared_ptr<DriveAccess> previous_;
};

}  // namespace platform
