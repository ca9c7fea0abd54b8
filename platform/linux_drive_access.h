// Recorders on a Linux machine: the drive letters D to Z stand for the
// removable block devices (/sys/block/*/removable = 1). Devices present when
// first looked at get letters in the order of their kernel names (the first
// gets D); a device keeps its letter while it stays, and one that appears
// later takes the first free letter. The volume is the block device itself,
// the drive root is where its filesystem (or one of its partitions') is
// mounted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/drive_access.h"
#include "platform/sg_io.h"

namespace platform {

class LinuxDriveAccess : public DriveAccess {
 public:
  // Size of the medium behind fd in bytes (BLKGETSIZE64); -1 with errno on failure.
  using BlockSizeFunction = std::function<int(int fd, std::uint64_t* size)>;
  // open(2) of a device node; -1 with errno on failure.
  using OpenFunction = std::function<int(const std::string& path, int flags)>;

  struct Options {
    // Prefix put before /sys/block, /dev and /proc/self/mounts (tests use a
    // fake tree in a temporary folder). Mount points read from the mounts
    // table are taken as they stand.
    std::string root;
    SgIoFunction sg_io;            // default: the real ioctl
    BlockSizeFunction block_size;  // default: the real ioctl
    OpenFunction open;             // default: the real open
  };

  LinuxDriveAccess();
  explicit LinuxDriveAccess(Options options);

  DriveType drive_type(char letter) override;
  // Read and write; a medium the kernel will not open for writing (a card
  // with its lock switch on: EROFS) is opened read-only, and then takes no
  // request that sends data to the device.
  VolumeHandle open_volume(char letter) override;
  bool pass_through(VolumeHandle volume, std::uint8_t (&buffer)[kPassThroughBufferSize],
                    std::uint32_t& bytes_returned) override;
  bool drive_geometry(VolumeHandle volume) override;
  void close_volume(VolumeHandle volume) override;
  bool root_file_exists(char letter, const std::string& name) override;
  std::string drive_root(char letter) override;

  // Kernel name of the block device behind a letter ("sdb"), empty if none.
  std::string device_name(char letter);

 private:
  // Re-reads the removable devices and updates the letter assignment.
  void refresh();
  std::string device_of(char letter);

  Options options_;
  std::mutex lock_;                       // guards letters_
  std::map<char, std::string> letters_;   // letter -> kernel name
};

// Undoes the octal escapes (\040 for a blank, \011, \012, \134) of a field of
// /proc/self/mounts, whose fields are separated by single spaces.
std::string unescape_mount_field(const std::string& field);

}  // namespace platform
