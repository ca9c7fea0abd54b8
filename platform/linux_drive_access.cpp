#include "platform/linux_drive_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>

namespace platform {
namespace {

constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Z';
// SCSI peripheral type of CD and DVD drives in /sys/block/<name>/device/type.
constexpr int kPeripheralCdRom = 5;

int system_block_size(int fd, std::uint64_t* size) { return ::ioctl(fd, BLKGETSIZE64, size); }

int system_open(const std::string& path, int flags) { return ::open(path.c_str(), flags); }

bool read_only(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

char normal_letter(char letter) {
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
}

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A kernel name is one path component; anything else in sysfs is not ours.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The kernel separates the fields of a mounts line by one space and escapes
// the blanks within them; every other byte, other white space included,
// belongs to its field.
bool first_mount_fields(const std::string& line, std::string& source, std::string& target) {
  const std::size_t end_source = line.find(' ');
  if (end_source == std::string::npos || end_source == 0) return false;
  const std::size_t end_target = line.find(' ', end_source + 1);
  source = line.substr(0, end_source);
  target = line.substr(end_source + 1, end_target == std::string::npos ? std::string::npos
                                                                       : end_target - end_source - 1);
  return !target.empty();
}

}  // namespace

std::string unescape_mount_field(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  auto octal = [](char ch) { return ch >= '0' && ch <= '7'; };
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
        octal(field[i + 2]) && octal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(field[i]);
  }
  return out;
}

LinuxDriveAccess::LinuxDriveAccess() : LinuxDriveAccess(Options{}) {}

LinuxDriveAccess::LinuxDriveAccess(Options options) : options_(std::move(options)) {
  if (!options_.sg_io) options_.sg_io = system_sg_io;
  if (!options_.block_size) options_.block_size = system_block_size;
  if (!options_.open) options_.open = system_open;
}

void LinuxDriveAccess::refresh() {
  const std::string block = options_.root + "/sys/block";
  std::vector<std::string> present;
  for (const std::string& name : entries(block))
    if (plain_name(name) && first_line(block + "/" + name + "/removable") == "1")
      present.push_back(name);

  std::lock_guard<std::mutex> hold(lock_);
  // Devices that went free their letters; those that stay keep theirs.
  for (auto it = letters_.begin(); it != letters_.end();) {
    if (std::binary_search(present.begin(), present.end(), it->second))
      ++it;
    else
      it = letters_.erase(it);
  }
  std::set<std::string> known;
  for (const auto& entry : letters_) known.insert(entry.second);
  char letter = kFirstLetter;
  for (const std::string& name : present) {  // sorted: new devices in kernel-name order
    if (known.count(name)) continue;
    while (letter <= kLastLetter && letters_.count(letter)) ++letter;
    if (letter > kLastLetter) break;  // more devices than letters
    letters_[letter] = name;
  }
}

std::string LinuxDriveAccess::device_of(char letter) {
  letter = normal_letter(letter);
  if (letter < kFirstLetter || letter > kLastLetter) return std::string();
  refresh();
  std::lock_guard<std::mutex> hold(lock_);
  auto it = letters_.find(letter);
  return it == letters_.end() ? std::string() : it->second;
}

std::string LinuxDriveAccess::device_name(char letter) { return device_of(letter); }

DriveType LinuxDriveAccess::drive_type(char letter) {
  const std::string name = device_of(letter);
  if (name.empty()) return DriveType::kNoRootDir;
  const std::string type = first_line(options_.root + "/sys/block/" + name + "/device/type");
  if (!type.empty() && std::atoi(type.c_str()) == kPeripheralCdRom) return DriveType::kCdRom;
  return DriveType::kRemovable;
}

VolumeHandle LinuxDriveAccess::open_volume(char letter) {
  const std::string name = device_of(letter);
  if (name.empty()) return kInvalidVolume;
  // O_NONBLOCK: a reader without a medium still opens, and never waits for one.
  const std::string node = options_.root + "/dev/" + name;
  int fd = options_.open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A write-protected card: the recorder can still be found and read.
  if (fd < 0 && errno == EROFS) fd = options_.open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? kInvalidVolume : static_cast<VolumeHandle>(fd);
}

bool LinuxDriveAccess::pass_through(VolumeHandle volume,
                                    std::uint8_t (&buffer)[kPassThroughBufferSize],
                                    std::uint32_t& bytes_returned) {
  if (volume < 0 || volume > INT_MAX) return false;
  const int fd = static_cast<int>(volume);
  // What the user asked to write must not reach a medium the kernel opened
  // read-only (it refuses such requests from users, but not from root):
  // the write fails, and nothing moved.
  if (sends_data_to_device(buffer) && read_only(fd)) {
    refuse_unsent(buffer, bytes_returned);
    return false;
  }
  return sg_pass_through(fd, buffer, bytes_returned, options_.sg_io);
}

bool LinuxDriveAccess::drive_geometry(VolumeHandle volume) {
  if (volume < 0 || volume > INT_MAX) return false;
  std::uint64_t size = 0;
  // A reader without a medium reports size 0; a vanished device fails the call.
  return options_.block_size(static_cast<int>(volume), &size) == 0 && size > 0;
}

void LinuxDriveAccess::close_volume(VolumeHandle volume) {
  if (volume >= 0 && volume <= INT_MAX) ::close(static_cast<int>(volume));
}

bool LinuxDriveAccess::root_file_exists(char letter, const std::string& name) {
  if (!plain_name(name)) return false;
  const std::string root = drive_root(letter);
  return !root.empty() && is_regular_file(root + "/" + name);
}

std::string LinuxDriveAccess::drive_root(char letter) {
  const std::string name = device_of(letter);
  if (name.empty()) return std::string();

  // The device itself and its partitions (sysfs subfolders with a "partition" file).
  std::set<std::string> devices = {"/dev/" + name};
  const std::string folder = options_.root + "/sys/block/" + name;
  for (const std::string& entry : entries(folder))
    if (is_directory(folder + "/" + entry) && is_regular_file(folder + "/" + entry + "/partition"))
      devices.insert("/dev/" + entry);

  std::ifstream mounts(options_.root + "/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::string source, target;
    if (!first_mount_fields(line, source, target)) continue;
    source = unescape_mount_field(source);
    bool ours = devices.count(source) != 0;
    if (!ours && options_.root.empty() && !source.empty() && source[0] == '/') {
      // Mounted through a link such as /dev/disk/by-uuid/...
      if (char* real = ::realpath(source.c_str(), nullptr)) {
        ours = devices.count(real) != 0;
        std::free(real);
      }
    }
    if (!ours) continue;
    target = unescape_mount_field(target);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    return target;
  }
  return std::string();
}

}  // namespace platform
