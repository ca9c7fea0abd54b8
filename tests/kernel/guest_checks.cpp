// Runs inside the QEMU guest of tests/kernel/kernel_test.py, against the real
// kernel: the Linux drive access, SG_IO and the device monitor as a user's
// machine runs them. Each check prints "PASS <name>" or "FAIL <name>: why"
// on the host's line; pulls and plugs are asked of the host there too.
//
//   brelvo_guest_checks usb-disk [--user UID:GID:GROUP,...]
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/dvr_interface.h"
#include "device/scsi.h"
#include "platform/device_monitor.h"
#include "platform/drive_access.h"
#include "platform/linux_drive_access.h"
#include "tests/link/recording_module.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The host's line: results out, answers to requests in.
class Host {
 public:
  bool open(const char* path) {
    fd_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0;
  }
  void set_prefix(std::string prefix) { prefix_ = std::move(prefix); }

  bool check(bool ok, const std::string& name, const std::string& detail = std::string()) {
    std::string line = (ok ? "PASS " : "FAIL ") + prefix_ + name;
    if (!ok && !detail.empty()) line += ": " + detail;
    send(line);
    if (!ok) ++failures_;
    return ok;
  }
  int failures() const { return failures_; }

  // Asks the host to pull ("unplug") or plug a device and waits for its answer.
  bool request(const std::string& verb, const std::string& device) {
    const std::string asked = verb + " " + device;
    send("HOST " + asked);
    std::string answer;
    for (;;) {
      char ch;
      const ssize_t n = ::read(fd_, &ch, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return check(false, "host " + asked, "the host's line closed");
      if (ch == '\r') continue;
      if (ch != '\n') {
        answer.push_back(ch);
        continue;
      }
      if (answer == "OK " + asked) return true;
      if (answer.compare(0, 4, "ERR ") == 0) return check(false, "host " + asked, answer);
      answer.clear();  // not ours: line noise
    }
  }

 private:
  void send(const std::string& line) {
    const std::string out = line + "\n";
    (void)!::write(fd_, out.data(), out.size());
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  int fd_ = -1;
  std::string prefix_;
  int failures_ = 0;
};

Host host;

// Waits for a condition, checking every 10 ms, at most `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string hex(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  char two[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// The letter whose block device has this SCSI model, 0 when none has.
char letter_of_model(platform::LinuxDriveAccess& drives, const std::string& model) {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const std::string name = drives.device_name(letter);
    if (!name.empty() && trimmed(first_line("/sys/block/" + name + "/device/model")) == model)
      return letter;
  }
  return 0;
}

// The mount point guest/udev.sh gives a device.
std::string mount_point_of(const std::string& name) { return "/media/" + name + " card"; }

// Opens the letter's volume, waiting for the stand-in of udev to make the
// node usable (the code under test is not asked to wait here).
platform::VolumeHandle open_when_ready(char letter) {
  platform::VolumeHandle volume = platform::kInvalidVolume;
  eventually([&] { return (volume = platform::drive_access().open_volume(letter)) != platform::kInvalidVolume; });
  return volume;
}

// --------------------------------------------------------------------------
// The removable USB disk.

constexpr const char* kCardModel = "CARD READER";

void usb_disk_checks(platform::LinuxDriveAccess& drives) {
  char letter = 0;
  eventually([&] { return (letter = letter_of_model(drives, kCardModel)) != 0; });
  if (!host.check(letter != 0, "scan: the USB disk has a drive letter")) return;
  const std::string name = drives.device_name(letter);
  host.check(letter == 'D' + (name.back() - 'a'), "scan: letters follow kernel names from D",
             std::string(1, letter) + " for " + name);
  host.check(drives.drive_type(letter) == platform::DriveType::kRemovable, "scan: the drive is removable");
  std::string root;
  eventually([&] { return !(root = drives.drive_root(letter)).empty(); });
  host.check(root == mount_point_of(name), "scan: the drive root is its mount point", "'" + root + "'");
}

int run_usb_disk() {
  auto drives = std::make_shared<platform::LinuxDriveAccess>();
  platform::ScopedDriveAccess use(drives);
  usb_disk_checks(*drives);
  return host.failures() == 0 ? 0 : 1;
}

// --------------------------------------------------------------------------

// "UID:GID:GROUP,GROUP": becomes that user, as a desktop session would run it.
bool become_user(const std::string& spec) {
  unsigned uid = 0, gid = 0;
  char rest[128] = {};
  if (std::sscanf(spec.c_str(), "%u:%u:%127s", &uid, &gid, rest) < 2) return false;
  std::vector<gid_t> groups;
  std::stringstream list(rest);
  for (std::string group; std::getline(list, group, ',');)
    if (!group.empty()) groups.push_back(static_cast<gid_t>(std::stoul(group)));
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
         ::getuid() == uid && ::geteuid() == uid;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tty = std::getenv("BRELVO_HOST_TTY");
  if (!tty || !host.open(tty)) {
    std::fprintf(stderr, "brelvo_guest_checks: no host line (BRELVO_HOST_TTY)\n");
    return 2;
  }
  if (argc < 2) {
    host.check(false, "guest: usage", "brelvo_guest_checks CHECKS [--user UID:GID:GROUPS]");
    return 2;
  }
  const std::string what = argv[1];
  std::string user;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--user") user = argv[i + 1];
  std::string prefix = "root: ";
  if (!user.empty()) {
    if (!host.check(become_user(user), "user: became " + user)) return 1;
    prefix = "user: ";
  }
  host.set_prefix(prefix + what + ": ");
  if (what == "usb-disk") return run_usb_disk();
  host.check(false, "guest: known checks", "no checks named " + what);
  return 2;
}
