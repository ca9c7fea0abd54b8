// The Linux drives on a fake /sys, /dev and /proc tree in a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/dvr_interface.h"
#include "device/scsi.h"
#include "platform/linux_drive_access.h"
#include "platform/simulated_recorder.h"
#include "tests/link/recording_module.h"

namespace {

using platform::DriveType;
using platform::LinuxDriveAccess;

// Builds a throwaway copy of the /sys/block, /dev and /proc/self/mounts layout in a temporary
// folder. Passing its root as options.root makes LinuxDriveAccess read this tree instead of the
// real system, and the destructor deletes the whole tree.
class FakeTree {
 public:
  FakeTree() {
    char name[] = "/tmp/brelvo-linux-XXXXXX";
    root_ = ::mkdtemp(name);
    make("/sys/block");
    make("/dev");
    make("/proc/self");
    // Starts with an empty mount table, so no drive has a root until a test writes one.
    write("/proc/self/mounts", "");
  }
  ~FakeTree() {
    // The path is wrapped in single quotes for the shell, so folder names with blanks such as "my
    // card" stay one word.
    std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }
  const std::string& root() const { return root_; }

  void make(const std::string& path) const {
    std::string command = "mkdir -p '" + root_ + path + "'";
    if (std::system(command.c_str()) != 0) std::perror("mkdir");
  }
  void write(const std::string& path, const std::string& text) const {
    // The temporary stream truncates the file, so a second write replaces the earlier text.
    std::ofstream(root_ + path) << text;
  }
  void remove(const std::string& path) const {
    std::string command = "rm -rf '" + root_ + path + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }

  // A block device with its sysfs folder and its /dev node (a plain file).
  void block(const std::string& name, bool removable, const char* type = nullptr) const {
    // The device subfolder is made first so that the optional type file has somewhere to go.
    make("/sys/block/" + name + "/device");
    write("/sys/block/" + name + "/removable", removable ? "1\n" : "0\n");
    // The type is left out when null. In these tests "5\n" gives kCdRom, while "0\n" and a missing
    // type both give kRemovable.
    if (type) write("/sys/block/" + name + "/device/type", type);
    write("/dev/" + name, "");
  }
  void partition(const std::string& disk, const std::string& name) const {
    // Partitions sit inside their disk's sysfs folder and carry a partition file, which sets them
    // apart from the disk's other entries.
    make("/sys/block/" + disk + "/" + name);
    write("/sys/block/" + disk + "/" + name + "/partition", "1\n");
    write("/dev/" + name, "");
  }

 private:
  std::string root_;
};

// The default ioctl fakes fail with ENOTTY, so a test that reaches the device without installing
// its own fakes gets a failure and never touches real hardware.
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
  // sda and loop0 are not removable and get no letter. The removable devices sort by kernel name:
  // mmcblk0, sdb, sdc, sr0, and take D, E, F and G in that order whatever order they were created
  // in.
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
  // H lies past the four removable devices. The lowercase 'e' resolves to the same drive as 'E'.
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

  // The tree changes after construction, so each lookup rereads it. Letters already handed out are
  // kept, and only the freed D becomes available.
  tree.remove("/sys/block/sdb");  // D's device goes: E keeps its letter
  EXPECT_EQ(drives.device_name('D'), "");
  EXPECT_EQ(drives.device_name('E'), "sdc");
  EXPECT_EQ(drives.drive_type('D'), DriveType::kNoRootDir);

  tree.block("sdd", true);  // a newcomer takes the first free letter
  EXPECT_EQ(drives.device_name('D'), "sdd");
  EXPECT_EQ(drives.device_name('E'), "sdc");
  tree.block("sda", true);
  // sda sorts before the others yet gets F, the next free letter. Name order matters only for
  // devices present together when letters are first given out.
  EXPECT_EQ(drives.device_name('F'), "sda");
}

TEST(LinuxDriveAccessTest, MoreDevicesThanLettersLeaveTheRestUnmapped) {
  FakeTree tree;
  // D to Z give 23 letters for 26 devices, so sda to sdw are mapped and sdx to sdz are not. '['
  // follows 'Z' in ASCII and maps to nothing.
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
  // sdc keeps its letter E, but with no node it cannot be opened.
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
  // The volume is a file descriptor opened close-on-exec, non-blocking and read-write.
  EXPECT_NE(::fcntl(static_cast<int>(volume), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(static_cast<int>(volume), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::fcntl(static_cast<int>(volume), F_GETFL) & O_ACCMODE, O_RDWR);
  // This uses the request layout that recorder_behind_sg_io reads: command length at 6, sense size
  // at 7, direction at 8, transfer length at 12, timeout in seconds at 16 and the command block at
  // 28. The values 62 and 44 stored at 20 and 24 match the offsets where that function finds the
  // data and the sense bytes.
  std::uint8_t area[128] = {44, 0, 0, 0, 0, 0, 6, 18, 1, 0, 0, 0, 63, 0, 0, 0,
                            30, 0, 0, 0, 62, 0, 0, 0, 44, 0, 0, 0, 0x12, 0, 0, 0, 63};
  std::uint32_t returned = 0;
  EXPECT_TRUE(drives.pass_through(volume, area, returned));
  EXPECT_EQ(seen_fd, static_cast<int>(volume));
  drives.close_volume(volume);
  EXPECT_EQ(::fcntl(static_cast<int>(volume), F_GETFD), -1);  // closed

  EXPECT_EQ(drives.open_volume('E'), platform::kInvalidVolume);
  // F has no device at all, unlike E, whose device is listed but has no node.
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
  // Geometry holds only when the size call succeeds and reports more than zero bytes. A size of
  // 512 MiB gives true; a zero size or a failing call (-1) gives false.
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
  // D is sdb, E sdc, F sdd, G sde and H is unmapped.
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
  // The ".." path would resolve to the existing info.dat, yet it is refused; names are taken only
  // as plain entries of the root.
  EXPECT_FALSE(drives.root_file_exists('D', "../my card/info.dat"));
  // With no root, F has nothing to look in.
  EXPECT_FALSE(drives.root_file_exists('F', "info.dat"));
}

TEST(LinuxDriveAccessTest, MountTableIsSplitAtSpacesOnly) {
  // The kernel escapes blank, tab, newline and backslash; every other byte
  // stands raw, white space included, and belongs to the mount point.
  struct Case {
    const char* device;
    const char* field;  // as the table holds it
    const char* root;
  };
  // Besides keeping raw bytes, the cases show that a trailing slash is dropped after the field is
  // split and decoded, and that \134, \011 and \012 become a backslash, a tab and a newline.
  const Case cases[] = {
      {"sda", "/media/a\vb", "/media/a\vb"},
      {"sdb", "/media/\vlead", "/media/\vlead"},
      {"sdc", "/media/form\ffeed", "/media/form\ffeed"},
      {"sdd", "/media/carriage\rreturn", "/media/carriage\rreturn"},
      {"sde", "/media/raw\ttab", "/media/raw\ttab"},
      {"sdf", "/media/escaped\\040blank/", "/media/escaped blank"},
      {"sdg", "/media/trailing\v/", "/media/trailing\v"},
      {"sdh", "/media/\\134\\011\\012", "/media/\\\t\n"},
  };
  FakeTree tree;
  std::string table;
  for (const Case& c : cases) {
    tree.block(c.device, true);
    table += std::string("/dev/") + c.device + " " + c.field + " vfat rw 0 0\n";
  }
  tree.write("/proc/self/mounts", table);
  LinuxDriveAccess drives(options_for(tree));
  char letter = 'D';
  for (const Case& c : cases) {
    EXPECT_EQ(drives.device_name(letter), c.device);
    EXPECT_EQ(drives.drive_root(letter), c.root) << c.device;
    ++letter;
  }
}

TEST(LinuxDriveAccessTest, MountFieldsAreUnescaped) {
  struct Case {
    const char* field;
    const char* text;
  };
  // Only a full three-digit octal escape is decoded. "\04" is too short, and "\09" holds the
  // non-octal digit 9, so both stay as written.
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

// Reads a little-endian 32-bit value from the request area.
std::uint32_t area_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Writes v little-endian, the low byte first, the inverse of area_u32.
void put_area_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The request areas of one command each, as the recorder code fills them.
std::array<std::uint8_t, 128> area_for(std::uint8_t opcode, std::uint8_t direction) {
  // Byte 8 takes direction 1 for data coming from the device and 0 for data going to it. The
  // transfer length is 63 bytes and the timeout 30 seconds, since recorder_behind_sg_io divides
  // milliseconds by 1000 to fill that field. Byte 32 is byte 4 of the six-byte command, its length
  // field, set to match the 63-byte transfer.
  std::array<std::uint8_t, 128> area{};
  area[0] = 44;
  area[6] = 6;
  area[7] = 18;
  area[8] = direction;
  put_area_u32(area.data() + 12, 63);
  put_area_u32(area.data() + 16, 30);
  put_area_u32(area.data() + 20, 62);
  put_area_u32(area.data() + 24, 44);
  area[28] = opcode;
  area[32] = 63;
  return area;
}

// A node the kernel opens read-only only, as a card with its lock switch on.
LinuxDriveAccess::OpenFunction write_protected(std::vector<int>* modes = nullptr) {
  // Records the access mode of every attempt when modes is given. Anything but a read-only open
  // fails with EROFS; a read-only open goes to the real open.
  return [modes](const std::string& path, int flags) {
    if (modes) modes->push_back(flags & O_ACCMODE);
    if ((flags & O_ACCMODE) != O_RDONLY) {
      errno = EROFS;
      return -1;
    }
    return ::open(path.c_str(), flags);
  };
}

TEST(LinuxDriveAccessTest, ReadOnlyOpenOnlyWhenTheMediumRefusesWriting) {
  FakeTree tree;
  tree.block("sdb", true);
  struct Case {
    const char* name;
    int read_write_errno;  // 0: the read-write open succeeds
    int read_only_errno;
    bool opens;
    int mode;
    std::vector<int> tried;
  };
  const Case cases[] = {
      {"writable", 0, 0, true, O_RDWR, {O_RDWR}},
      {"write-protected", EROFS, 0, true, O_RDONLY, {O_RDWR, O_RDONLY}},
      {"write-protected, no access", EROFS, EACCES, false, 0, {O_RDWR, O_RDONLY}},
      {"no access", EACCES, 0, false, 0, {O_RDWR}},
      {"node not there yet", ENOENT, 0, false, 0, {O_RDWR}},
  };
  for (const Case& c : cases) {
    std::vector<int> tried;
    auto options = options_for(tree);
    // The lambda captures c and tried by reference. tried is declared anew for each case, so it
    // holds only that case's attempts.
    options.open = [&](const std::string& path, int flags) {
      tried.push_back(flags & O_ACCMODE);
      const int refused = (flags & O_ACCMODE) == O_RDONLY ? c.read_only_errno : c.read_write_errno;
      if (refused != 0) {
        errno = refused;
        return -1;
      }
      return ::open(path.c_str(), flags);
    };
    LinuxDriveAccess drives(options);
    const platform::VolumeHandle volume = drives.open_volume('D');
    EXPECT_EQ(volume != platform::kInvalidVolume, c.opens) << c.name;
    EXPECT_EQ(tried, c.tried) << c.name;
    if (volume == platform::kInvalidVolume) continue;
    EXPECT_EQ(::fcntl(static_cast<int>(volume), F_GETFL) & O_ACCMODE, c.mode) << c.name;
    drives.close_volume(volume);
  }
}

TEST(LinuxDriveAccessTest, ReadOnlyVolumeTakesReadsButSendsNoWrite) {
  FakeTree tree;
  tree.block("sdb", true);
  for (const bool writable : {true, false}) {
    std::vector<std::uint8_t> sent;  // opcodes that reached the device
    auto options = options_for(tree);
    if (!writable) options.open = write_protected();
    options.sg_io = [&](int, sg_io_hdr_t* hdr) {
      sent.push_back(static_cast<const std::uint8_t*>(hdr->cmdp)[0]);
      hdr->status = 0;
      hdr->resid = 0;
      return 0;
    };
    LinuxDriveAccess drives(options);
    const platform::VolumeHandle volume = drives.open_volume('D');
    ASSERT_NE(volume, platform::kInvalidVolume);

    std::uint32_t returned = 0;
    auto inquiry = area_for(0x12, 1);
    auto sense = area_for(0x1A, 1);
    auto select = area_for(0x15, 0);
    // Offset 62 is where the data begins, so this gives the MODE SELECT a parameter list to send.
    select[62] = 54;  // a parameter list, as a settings write sends
    // The cast lets the 128-byte std::array bind to pass_through's reference to a plain 128-byte
    // array.
    EXPECT_TRUE(drives.pass_through(volume, *reinterpret_cast<std::uint8_t(*)[128]>(inquiry.data()), returned));
    EXPECT_TRUE(drives.pass_through(volume, *reinterpret_cast<std::uint8_t(*)[128]>(sense.data()), returned));
    EXPECT_EQ(drives.pass_through(volume, *reinterpret_cast<std::uint8_t(*)[128]>(select.data()), returned),
              writable);
    drives.close_volume(volume);
    if (writable) {
      EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x12, 0x1A, 0x15}));
    } else {
      EXPECT_EQ(sent, (std::vector<std::uint8_t>{0x12, 0x1A}));
      // On a read-only volume the write is refused before reaching sg_io: its transfer length
      // comes back zero and returned stays 0.
      EXPECT_EQ(area_u32(select.data() + 12), 0u);  // nothing moved
      EXPECT_EQ(returned, 0u);
    }
  }
}

// An SG_IO request answered by a simulated recorder: the header turned back
// into a request area for it, its answer into the header.
platform::SgIoFunction recorder_behind_sg_io(platform::SimulatedDrives& drives, platform::VolumeHandle volume) {
  // drives is captured by reference, so the SimulatedDrives must outlive every sg_io call.
  // Direction maps back to 1, 0 or 2; data is copied in only for transfers to the device. A
  // failure with no status becomes -1 with EIO. Otherwise resid is the requested length minus what
  // moved, the sense bytes are copied using the count at byte 7, and a nonzero status also sets a
  // nonzero driver status.
  return [&drives, volume](int, sg_io_hdr_t* hdr) {
    std::uint8_t area[128] = {};
    area[0] = 44;
    area[6] = hdr->cmd_len;
    area[7] = hdr->mx_sb_len;
    const bool in = hdr->dxfer_direction == SG_DXFER_FROM_DEV;
    area[8] = in ? 1 : hdr->dxfer_direction == SG_DXFER_TO_DEV ? 0 : 2;
    put_area_u32(area + 12, hdr->dxfer_len);
    put_area_u32(area + 16, hdr->timeout / 1000);
    put_area_u32(area + 20, 62);
    put_area_u32(area + 24, 44);
    std::memcpy(area + 28, hdr->cmdp, hdr->cmd_len);
    if (!in && hdr->dxfer_len) std::memcpy(area + 62, hdr->dxferp, hdr->dxfer_len);
    std::uint32_t returned = 0;
    const bool done = drives.pass_through(volume, area, returned);
    hdr->status = area[2];
    if (!done && hdr->status == 0) {
      errno = EIO;
      return -1;
    }
    const std::uint32_t moved = area_u32(area + 12);
    if (in) std::memcpy(hdr->dxferp, area + 62, moved);
    hdr->resid = static_cast<int>(hdr->dxfer_len - moved);
    hdr->sb_len_wr = area[7];
    std::memcpy(hdr->sbp, area + 44, area[7]);
    hdr->driver_status = hdr->status != 0 ? 0x08 : 0;
    return 0;
  };
}

// A recorder whose card is write-protected is found and read in full; a
// settings write fails and is reported as failed, and nothing is written.
TEST(LinuxDriveAccessTest, WriteProtectedRecorderIsReadAndItsWriteFails) {
  FakeTree tree;
  tree.block("sdb", true);
  platform::SimulatedDrives simulated;
  platform::SimulatedRecorder recorder("K53", "4.5.6");
  recorder.set_card_present(true);
  // The simulated recorder sits at E inside the simulated drives, while LinuxDriveAccess sees the
  // fake sdb as D. The sg_io fake joins the two.
  simulated.plug('E', recorder);
  const platform::VolumeHandle behind = simulated.open_volume('E');

  std::vector<int> modes;
  auto options = options_for(tree);
  options.open = write_protected(&modes);
  options.sg_io = recorder_behind_sg_io(simulated, behind);
  options.block_size = [](int, std::uint64_t* size) {
    *size = 1ull << 30;
    return 0;
  };
  // Installs the Linux drive access for the device code for the rest of the test.
  platform::ScopedDriveAccess scope(std::make_shared<LinuxDriveAccess>(options));

  link_test::RecordingModule bridge;
  auto dvr = std::make_unique<dvr_interface>();
  // The bridge and dvr are linked both ways, and dvr is also attached to itself, before either
  // thread starts.
  dvr->attach(&bridge);
  dvr->attach(dvr.get());
  bridge.attach(dvr.get());
  ASSERT_TRUE(bridge.start_thread());
  ASSERT_TRUE(dvr->start_thread());

  dvr->scan_drives();
  const auto read = bridge.wait_for(MSG_DATA_READ, 'D');
  ASSERT_TRUE(read.has_value());
  // The model name is read from byte 1 of the record's information onward.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bridge.at(*read).record().information + 1)), "K53");
  // Proves the read went through the read-only fallback.
  EXPECT_TRUE(std::find(modes.begin(), modes.end(), O_RDONLY) != modes.end());

  const platform::SimulatedRecorder::Block before = recorder.settings();
  DeviceRecord write{};
  write.drive_letter = 'D';
  std::memset(write.settings, 0x01, sizeof write.settings);
  put_sync_tag(write, 7);
  // Noting the message count first lets each later wait look only at messages sent after the
  // write.
  const std::size_t from = bridge.size();
  bridge.notify(MSG_WRITE_SETTINGS, make_payload_copy(&write, sizeof write));
  const auto failed = bridge.wait_for(MSG_WRITE_FAILED, 'D', from);
  ASSERT_TRUE(failed.has_value());
  // Handled in order: once the sentinel's answer is in, everything is.
  bridge.notify(MSG_DEVICE_CONNECT, make_letter_payload('Y'));
  ASSERT_TRUE(bridge.wait_for(MSG_NO_MEDIUM, 'Y', from).has_value());
  const std::vector<std::int32_t> after = bridge.ids(from, 'D');
  // The failed write must not lead to a fresh read of D.
  EXPECT_EQ(std::count(after.begin(), after.end(), MSG_READ_ALL), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), MSG_DATA_READ), 0);
  EXPECT_EQ(recorder.settings(), before);
  // 0x15 is MODE SELECT, so no settings write ever reached the recorder.
  for (const auto& command : recorder.commands()) EXPECT_NE(command.opcode, 0x15);

  // Undoes each link made above before the dvr is destroyed, then closes the simulated volume
  // last.
  bridge.detach(dvr.get());
  dvr->detach(&bridge);
  dvr->detach(dvr.get());
  dvr.reset();
  simulated.close_volume(behind);
}

// The whole way down: a page read through the Linux drives, with the fake
// ioctl in place of the device.
TEST(LinuxDriveAccessTest, PageReadGoesThroughSgIo) {
  FakeTree tree;
  tree.block("sdb", true);
  auto options = options_for(tree);
  std::vector<std::uint8_t> cdb;
  // The fake keeps the command block it receives and answers with a fixed reply in place of a
  // device.
  options.sg_io = [&](int, sg_io_hdr_t* hdr) {
    const auto* c = static_cast<const std::uint8_t*>(hdr->cmdp);
    cdb.assign(c, c + hdr->cmd_len);
    auto* data = static_cast<std::uint8_t*>(hdr->dxferp);
    const std::uint8_t reply[] = {17, 0, 0, 0, 0x24, 12, 0x00, 0x10, 0x00, 0x60,
                                  0x10, 0x0E, 0,    0,  0,    0,    0,    0};
    std::memcpy(data, reply, sizeof reply);
    // resid is the requested length minus the 18 reply bytes, so only those 18 count as moved.
    hdr->resid = static_cast<int>(hdr->dxfer_len - sizeof reply);
    hdr->status = 0;
    return 0;
  };
  platform::ScopedDriveAccess scope(std::make_shared<LinuxDriveAccess>(options));
  DeviceRecord record{};
  record.drive_letter = 'D';
  ASSERT_TRUE(read_time_page(record));
  // The expected block is a six-byte MODE SENSE (0x1A) for page 0x24, whose length byte 0x3F
  // equals the 63-byte transfer used in these requests.
  EXPECT_EQ(cdb, (std::vector<std::uint8_t>{0x1A, 0, 0x24, 0, 0x3F, 0}));
  EXPECT_EQ(record.time, 0x60001000);
  EXPECT_EQ(record.utc_offset, 3600);
}

}  // namespace
