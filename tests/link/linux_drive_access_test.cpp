// The Linux drives on a fake /sys, /dev and /proc tree in a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "device/scsi.h"
#include "platform/linux_drive_access.h"

namespace {

using platform::DriveType;
using platform::LinuxDriveAccess;

class FakeTree {
 public:
  FakeTree() {
    char name[] = "/tmp/brelvo-linux-XXXXXX";
    root_ = ::mkdtemp(name);
    make("/sys/block");
    make("/dev");
    make("/proc/self");
    write("/proc/self/mounts", "");
  }
  ~FakeTree() {
    std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }
  const std::string& root() const { return root_; }

  void make(const std::string& path) const {
    std::string command = "mkdir -p '" + root_ + path + "'";
    if (std::system(command.c_str()) != 0) std::perror("mkdir");
  }
  void write(const std::string& path, const std::string& text) const {
    std::ofstream(root_ + path) << text;
  }
  void remove(const std::string& path) const {
    std::string command = "rm -rf '" + root_ + path + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }

  // A block device with its sysfs folder and its /dev node (a plain file).
  void block(const std::string& name, bool removable, const char* type = nullptr) const {
    make("/sys/block/" + name + "/device");
    write("/sys/block/" + name + "/removable", removable ? "1\n" : "0\n");
    if (type) write("/sys/block/" + name + "/device/type", type);
    write("/dev/" + name, "");
  }
  void partition(const std::string& disk, const std::string& name) const {
    make("/sys/block/" + disk + "/" + name);
    write("/sys/block/" + disk + "/" + name + "/partition", "1\n");
    write("/dev/" + name, "");
  }

 private:
  std::string root_;
};

LinuxDriveAccess::Options options_for(const FakeTree& tree) {
  LinuxDriveAccess::Options options;
  options.root = tree.root();
  options.sg_io = [](int, sg_io_hdr_t*) {
    errno = ENOTTY;
    return -1;
  };
  options.block_size = [](int, std::uint64_t*) {
    errno = ENOTTY;
    return -1;
  };
  return options;
}

TEST(LinuxDriveAccessTest, RemovableDevicesGetLettersFromDInKernelNameOrder) {
  FakeTree tree;
  tree.block("sda", false);
  tree.block("sdc", true, "0\n");
  tree.block("sdb", true, "0\n");
  tree.block("sr0", true, "5\n");
  tree.block("loop0", false);
  tree.block("mmcblk0", true);
  LinuxDriveAccess drives(options_for(tree));

  struct Case {
    char letter;
    const char* device;
    DriveType type;
  };
  const Case cases[] = {
      {'C', "", DriveType::kNoRootDir},  // never mapped below D
      {'D', "mmcblk0", DriveType::kRemovable},
      {'E', "sdb", DriveType::kRemovable},
      {'F', "sdc", DriveType::kRemovable},
      {'G', "sr0", DriveType::kCdRom},
      {'H', "", DriveType::kNoRootDir},
      {'e', "sdb", DriveType::kRemovable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drives.device_name(c.letter), c.device) << c.letter;
    EXPECT_EQ(drives.drive_type(c.letter), c.type) << c.letter;
  }
}

TEST(LinuxDriveAccessTest, LettersStayWhileDevicesComeAndGo) {
  FakeTree tree;
  tree.block("sdb", true);
  tree.block("sdc", true);
  LinuxDriveAccess drives(options_for(tree));
  EXPECT_EQ(drives.device_name('D'), "sdb");
  EXPECT_EQ(drives.device_name('E'), "sdc");

  tree.remove("/sys/block/sdb");  // D's device goes: E keeps its letter
  EXPECT_EQ(drives.device_name('D'), "");
  EXPECT_EQ(drives.device_name('E'), "sdc");
  EXPECT_EQ(drives.drive_type('D'), DriveType::kNoRootDir);

  tree.block("sdd", true);  // a newcomer takes the first free letter
  EXPECT_EQ(drives.device_name('D'), "sdd");
  EXPECT_EQ(drives.device_name('E'), "sdc");
  tree.block("sda", true);
  EXPECT_EQ(drives.device_name('F'), "sda");
}

TEST(LinuxDriveAccessTest, MoreDevicesThanLettersLeaveTheRestUnmapped) {
  FakeTree tree;
  for (int i = 0; i < 26; ++i) tree.block(std::string("sd") + static_cast<char>('a' + i), true);
  LinuxDriveAccess drives(options_for(tree));
  EXPECT_EQ(drives.device_name('D'), "sda");
  EXPECT_EQ(drives.device_name('Z'), "sdw");
  EXPECT_EQ(drives.device_name('['), "");
}

TEST(LinuxDriveAccessTest, VolumeOpensTheDeviceNode) {
  FakeTree tree;
  tree.block("sdb", true);
  tree.block("sdc", true);
  tree.remove("/dev/sdc");  // listed in sysfs, node gone
  int seen_fd = -1;
  auto options = options_for(tree);
  options.sg_io = [&](int fd, sg_io_hdr_t* hdr) {
    seen_fd = fd;
    hdr->status = 0;
    hdr->resid = 0;
    return 0;
  };
  LinuxDriveAccess drives(options);

  platform::VolumeHandle volume = drives.open_volume('D');
  ASSERT_NE(volume, platform::kInvalidVolume);
  EXPECT_NE(::fcntl(static_cast<int>(volume), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(static_cast<int>(volume), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::fcntl(static_cast<int>(volume), F_GETFL) & O_ACCMODE, O_RDWR);
  std::uint8_t area[128] = {44, 0, 0, 0, 0, 0, 6, 18, 1, 0, 0, 0, 63, 0, 0, 0,
                            30, 0, 0, 0, 62, 0, 0, 0, 44, 0, 0, 0, 0x12, 0, 0, 0, 63};
  std::uint32_t returned = 0;
  EXPECT_TRUE(drives.pass_through(volume, area, returned));
  EXPECT_EQ(seen_fd, static_cast<int>(volume));
  drives.close_volume(volume);
  EXPECT_EQ(::fcntl(static_cast<int>(volume), F_GETFD), -1);  // closed

  EXPECT_EQ(drives.open_volume('E'), platform::kInvalidVolume);
  EXPECT_EQ(drives.open_volume('F'), platform::kInvalidVolume);
  EXPECT_FALSE(drives.pass_through(platform::kInvalidVolume, area, returned));
}

TEST(LinuxDriveAccessTest, GeometryNeedsASizeAboveZero) {
  FakeTree tree;
  tree.block("sdb", true);
  struct Case {
    int result;
    std::uint64_t size;
    bool medium;
  };
  const Case cases[] = {{0, 512ull * 1024 * 1024, true}, {0, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    auto options = options_for(tree);
    options.block_size = [c](int, std::uint64_t* size) {
      *size = c.size;
      if (c.result < 0) errno = ENODEV;
      return c.result;
    };
    LinuxDriveAccess drives(options);
    platform::VolumeHandle volume = drives.open_volume('D');
    ASSERT_NE(volume, platform::kInvalidVolume);
    EXPECT_EQ(drives.drive_geometry(volume), c.medium) << c.size;
    drives.close_volume(volume);
  }
  LinuxDriveAccess drives(options_for(tree));
  EXPECT_FALSE(drives.drive_geometry(platform::kInvalidVolume));
}

TEST(LinuxDriveAccessTest, RootIsWhereTheDeviceOrAPartitionIsMounted) {
  FakeTree tree;
  tree.block("sdb", true);
  tree.partition("sdb", "sdb1");
  tree.block("sdc", true);
  tree.block("sdd", true);
  tree.block("sde", true);
  tree.partition("sde", "sde1");
  const std::string card = tree.root() + "/media/my card";
  const std::string stick = tree.root() + "/media/stick";
  tree.make("/media/my card");
  tree.make("/media/stick");
  tree.write("/media/my card/info.dat", "x");
  tree.make("/media/my card/time.dat");
  // sdb1 mounted under a name with a blank; sdc as a whole; sdd not at all;
  // sde's partition appears only as sde10's neighbour.
  tree.write("/proc/self/mounts",
             "/dev/sda2 / ext4 rw 0 0\n"
             "proc /proc proc rw 0 0\n"
             "/dev/sde10 /mnt/other vfat rw 0 0\n"
             "/dev/sdb1 " + tree.root() + "/media/my\\040card vfat rw 0 0\n"
             "/dev/sdc " + stick + "/ vfat rw 0 0\n"
             "/dev/sdb1 /second/mount vfat rw 0 0\n");
  LinuxDriveAccess drives(options_for(tree));

  EXPECT_EQ(drives.drive_root('D'), card);
  EXPECT_EQ(drives.drive_root('E'), stick);
  EXPECT_EQ(drives.drive_root('F'), "");
  EXPECT_EQ(drives.drive_root('G'), "");
  EXPECT_EQ(drives.drive_root('H'), "");

  EXPECT_TRUE(drives.root_file_exists('D', "info.dat"));
  EXPECT_FALSE(drives.root_file_exists('D', "schedule.dat"));
  EXPECT_FALSE(drives.root_file_exists('D', "time.dat"));  // a folder
  EXPECT_FALSE(drives.root_file_exists('D', "../my card/info.dat"));
  EXPECT_FALSE(drives.root_file_exists('F', "info.dat"));
}

TEST(LinuxDriveAccessTest, MountFieldsAreUnescaped) {
  struct Case {
    const char* field;
    const char* text;
  };
  const Case cases[] = {
      {"/media/a\\040b", "/media/a b"},
      {"/media/tab\\011x", "/media/tab\tx"},
      {"/media/nl\\012", "/media/nl\n"},
      {"/media/back\\134slash", "/media/back\\slash"},
      {"/media/plain", "/media/plain"},
      {"/media/short\\04", "/media/short\\04"},
      {"/media/not\\09x", "/media/not\\09x"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::unescape_mount_field(c.field), c.text) << c.field;
}

// The whole way down: a page read through the Linux drives, with the fake
// ioctl in place of the device.
TEST(LinuxDriveAccessTest, PageReadGoesThroughSgIo) {
  FakeTree tree;
  tree.block("sdb", true);
  auto options = options_for(tree);
  std::vector<std::uint8_t> cdb;
  options.sg_io = [&](int, sg_io_hdr_t* hdr) {
    const auto* c = static_cast<const std::uint8_t*>(hdr->cmdp);
    cdb.assign(c, c + hdr->cmd_len);
    auto* data = static_cast<std::uint8_t*>(hdr->dxferp);
    const std::uint8_t reply[] = {17, 0, 0, 0, 0x24, 12, 0x00, 0x10, 0x00, 0x60,
                                  0x10, 0x0E, 0,    0,  0,    0,    0,    0};
    std::memcpy(data, reply, sizeof reply);
    hdr->resid = static_cast<int>(hdr->dxfer_len - sizeof reply);
    hdr->status = 0;
    return 0;
  };
  platform::ScopedDriveAccess scope(std::make_shared<LinuxDriveAccess>(options));
  DeviceRecord record{};
  record.drive_letter = 'D';
  ASSERT_TRUE(read_time_page(record));
  EXPECT_EQ(cdb, (std::vector<std::uint8_t>{0x1A, 0, 0x24, 0, 0x3F, 0}));
  EXPECT_EQ(record.time, 0x60001000);
  EXPECT_EQ(record.utc_offset, 3600);
}

}  // namespace
