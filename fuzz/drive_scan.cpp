// The Linux drive scan on a sysfs tree, a mounts table and kernel uevent
// messages made of the fuzzer's bytes: letters stay unique and in range, a
// drive root is one of the table's mount points, and no descriptor stays open.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/device_monitor.h"
#include "platform/linux_drive_access.h"

namespace fs = std::filesystem;

namespace {

const std::string& tree_root() {
  static const std::string root = fuzz::temp_folder("scan");
  return root;
}

void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Kernel names as sysfs has them: no slash, not empty, not a dot name.
std::string device_name(FuzzedDataProvider& data) {
  static const char* const kNames[] = {"sda", "sdb", "sdc", "mmcblk0", "loop0", "sr0"};
  if (data.ConsumeBool()) return kNames[data.ConsumeIntegralInRange<int>(0, 5)];
  std::string name = data.ConsumeRandomLengthString(12);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "x" + name;
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int fds = fuzz::open_descriptors();

  // uevent messages and mount fields on their own.
  const std::string message = data.ConsumeRandomLengthString(256);
  platform::parse_uevent(message.data(), message.size());
  const std::string field = data.ConsumeRandomLengthString(64);
  FUZZ_CHECK(platform::unescape_mount_field(field).size() <= field.size());

  const std::string root = tree_root();
  std::error_code ignored;
  fs::remove_all(root + "/sys", ignored);
  fs::remove_all(root + "/dev", ignored);
  fs::create_directories(root + "/sys/block");
  fs::create_directories(root + "/dev");
  std::set<std::string> mount_points;
  std::string mounts;
  const int devices = data.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < devices; ++i) {
    const std::string name = device_name(data);
    const std::string dir = root + "/sys/block/" + name;
    fs::create_directories(dir + "/device", ignored);
    write(dir + "/removable", data.ConsumeBool() ? "1\n" : data.ConsumeRandomLengthString(4));
    if (data.ConsumeBool()) write(dir + "/device/type", data.ConsumeRandomLengthString(4));
    if (data.ConsumeBool()) {
      const std::string part = name + "1";
      write(dir + "/" + part + "/partition", "1\n");
      write(root + "/dev/" + part, "");
    }
    write(root + "/dev/" + name, "");
  }
  // The mounts table: lines of the fuzzer's own, some naming our devices.
  const int lines = data.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < lines; ++i) {
    std::string line = data.ConsumeRandomLengthString(80);
    if (data.ConsumeBool()) line = "/dev/" + device_name(data) + " " + line;
    mounts += line + "\n";
  }
  write(root + "/proc/self/mounts", mounts);
  // Every field of the table is a place a root may be, as the scan promises
  // one: fields end at a space or a line's end (other white space belongs to
  // them), are unescaped, and lose trailing slashes but for a root of "/".
  {
    std::size_t start = 0;
    while (start < mounts.size()) {
      std::size_t end = mounts.find_first_of(" \n", start);
      if (end == std::string::npos) end = mounts.size();
      std::string point = platform::unescape_mount_field(mounts.substr(start, end - start));
      while (point.size() > 1 && point.back() == '/') point.pop_back();
      mount_points.insert(point);
      start = end + 1;
    }
  }

  platform::LinuxDriveAccess::Options options;
  options.root = root;
  options.sg_io = [](int, sg_io_hdr_t*) { return -1; };
  options.block_size = [](int, std::uint64_t*) { return -1; };
  platform::LinuxDriveAccess drives(options);
  std::set<std::string> taken;
  for (int round = 0; round < 2; ++round) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      drives.drive_type(letter);
      const std::string name = drives.device_name(letter);
      if (letter < 'D') FUZZ_CHECK(name.empty());
      if (!name.empty() && round == 0) {
        FUZZ_CHECK(taken.insert(name).second);  // one letter per device
        FUZZ_CHECK(fs::exists(root + "/sys/block/" + name));
      }
      const std::string drive_root = drives.drive_root(letter);
      if (!drive_root.empty()) FUZZ_CHECK(mount_points.count(drive_root) == 1);
      drives.root_file_exists(letter, "info.dat");
      const platform::VolumeHandle volume = drives.open_volume(letter);
      if (volume != platform::kInvalidVolume) drives.close_volume(volume);
    }
  }
  FUZZ_CHECK(fuzz::open_descriptors() == fds);
  return 0;
}
