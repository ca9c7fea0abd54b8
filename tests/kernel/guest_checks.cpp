// Runs inside the QEMU guest of tests/kernel/kernel_test.py, against the real
// kernel: the Linux drive access, SG_IO and the device monitor as a user's
// machine runs them. Each check prints "PASS <name>" or "FAIL <name>: why"
// on the host's line; pulls and plugs are asked of the host there too.
//
//   brelvo_guest_checks usb-disk|locked-card|late-desktop|recorder-disk|udev [--user UID:GID:GROUP,...]
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// How long a check waits for the guest to get somewhere: generous, as the
// emulated machine may share two cores with other tests; only a failing
// check waits it out.
constexpr std::chrono::milliseconds kPatience = 20s;

// Waits for a condition, checking every 10 ms, at most `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience) {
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
std::string mount_point_of(const std::string& name) { return "/media/" + name + " card\v\f\rx"; }

// A root as the check lines show it.
std::string shown(const std::string& root) {
  std::string out = "'";
  char escape[8];
  for (unsigned char ch : root) {
    if (ch >= 0x20 && ch < 0x7F) {
      out.push_back(static_cast<char>(ch));
    } else {
      std::snprintf(escape, sizeof escape, "\\x%02x", ch);
      out += escape;
    }
  }
  return out + "'";
}

// Opens the letter's volume, waiting for the stand-in of udev to make the
// node usable (the code under test is not asked to wait here).
platform::VolumeHandle open_when_ready(char letter) {
  platform::VolumeHandle volume = platform::kInvalidVolume;
  eventually([&] { return (volume = platform::drive_access().open_volume(letter)) != platform::kInvalidVolume; });
  return volume;
}

// --------------------------------------------------------------------------
// SCSI requests as the recorder code sends them.

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One 6-byte command in the request area, laid out as the recorder code lays
// it out, for a look at the reply's raw bytes.
struct RawReply {
  bool carried = false;
  std::uint8_t status = 0;
  std::uint32_t moved = 0;
  std::uint8_t sense[18] = {};
  std::uint8_t data[63] = {};
};

RawReply raw_request(platform::VolumeHandle volume, const std::uint8_t (&cdb)[6], bool data_in) {
  using namespace scsi_layout;
  std::uint8_t buffer[platform::kPassThroughBufferSize] = {};
  buffer[kLength] = kHeaderLength;
  buffer[kCdbLength] = kCdbSize;
  buffer[kSenseInfoLength] = kSenseSize;
  buffer[kDataIn] = data_in ? kDirectionIn : kDirectionOut;
  buffer[kDataTransferLength] = static_cast<std::uint8_t>(kTransferSize);
  buffer[kTimeOutValue] = static_cast<std::uint8_t>(kTimeOutSeconds);
  buffer[kDataBufferOffset] = static_cast<std::uint8_t>(kData);
  buffer[kSenseInfoOffset] = static_cast<std::uint8_t>(kSense);
  std::memcpy(buffer + kCdb, cdb, sizeof cdb);
  RawReply reply;
  std::uint32_t returned = 0;
  reply.carried = platform::drive_access().pass_through(volume, buffer, returned);
  reply.status = buffer[kScsiStatus];
  reply.moved = get_u32(buffer + kDataTransferLength);
  std::memcpy(reply.sense, buffer + kSense, sizeof reply.sense);
  std::memcpy(reply.data, buffer + kData, sizeof reply.data);
  return reply;
}

constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kIllegalRequest = 0x05;

// A request the device refused: it came back (no link failure) with CHECK
// CONDITION and ILLEGAL REQUEST in fixed-format sense data.
std::string refusal_problem(const ScsiFailure& failure) {
  if (failure.call_failed) return "taken as a link failure: " + describe(failure);
  if (failure.status != kCheckCondition) return "status not CHECK CONDITION: " + describe(failure);
  if ((failure.sense[0] & 0x7F) != 0x70 || (failure.sense[2] & 0x0F) != kIllegalRequest)
    return "sense not ILLEGAL REQUEST: " + describe(failure);
  return std::string();
}

// --------------------------------------------------------------------------
// The removable USB disk.

constexpr const char* kCardModel = "CARD READER";
constexpr const char* kCardFile = "HELLO.TXT";

// What a test sees of the disk's drive: its letter, device and root.
struct Card {
  char letter = 0;
  std::string name;
  std::string root;
};

Card find_card(platform::LinuxDriveAccess& drives, const std::string& model) {
  Card card;
  eventually([&] { return (card.letter = letter_of_model(drives, model)) != 0; });
  if (card.letter) card.name = drives.device_name(card.letter);
  return card;
}

void scan_checks(platform::LinuxDriveAccess& drives, Card& card) {
  const std::string name = card.name;
  host.check(card.letter == 'D' + (name.back() - 'a'), "scan: letters follow kernel names from D",
             std::string(1, card.letter) + " for " + name);
  host.check(drives.drive_type(card.letter) == platform::DriveType::kRemovable, "scan: the drive is removable");
  host.check(drives.drive_type(card.letter == 'Z' ? 'Y' : 'Z') == platform::DriveType::kNoRootDir,
             "scan: a letter without a device has no drive");
  eventually([&] { return !(card.root = drives.drive_root(card.letter)).empty(); });
  host.check(card.root == mount_point_of(name), "scan: the drive root is its mount point", shown(card.root));
  host.check(drives.root_file_exists(card.letter, kCardFile), "scan: a file in the drive's root is found");
  host.check(!drives.root_file_exists(card.letter, "info.dat"), "scan: a file not in the root is not found");
}

void identification_checks(Card& card) {
  ScsiRequest request;
  request.volume = open_when_ready(card.letter);
  if (!host.check(request.volume != platform::kInvalidVolume, "inquiry: the volume opens")) return;
  std::uint8_t inquiry[63] = {};
  const bool answered = scsi_inquiry(request, inquiry);
  close_volume(request);
  if (!host.check(answered, "inquiry: answered through SG_IO", describe(last_scsi_failure()))) return;
  const std::string vendor(reinterpret_cast<const char*>(inquiry + 8), 8);
  const std::string product(reinterpret_cast<const char*>(inquiry + 16), 16);
  host.check(vendor == "Movra   " && trimmed(product) == kCardModel, "inquiry: vendor and product as given",
             "'" + vendor + "' '" + product + "'");
  host.check((inquiry[0] & 0x1F) == 0 && (inquiry[1] & 0x80) != 0, "inquiry: a removable direct-access device",
             hex(inquiry, 2));
  // The vendor word padded with blanks, not zeros: no recorder.
  host.check(!is_recorder_drive(card.letter), "inquiry: a disk of the vendor's name is no recorder");
}

void mode_page_checks(Card& card) {
  ScsiRequest request;
  request.volume = open_when_ready(card.letter);
  if (!host.check(request.volume != platform::kInvalidVolume, "mode pages: the volume opens")) return;
  std::uint8_t page[kInfoPageLength] = {};
  const std::uint8_t untouched[kInfoPageLength] = {};
  host.check(!scsi_mode_sense(request, page, kInfoPageLength, kPageInfo, 0), "mode pages: a vendor MODE SENSE fails");
  std::string problem = refusal_problem(last_scsi_failure());
  host.check(problem.empty(), "mode pages: the vendor MODE SENSE is refused by the device", problem);
  host.check(std::memcmp(page, untouched, sizeof page) == 0, "mode pages: a refused MODE SENSE copies nothing");

  std::uint8_t settings[kSettingsPageLength];
  std::memset(settings, 0x11, sizeof settings);
  host.check(!scsi_mode_select(request, kSettingsPageLength, settings, kPageSettings),
             "mode pages: a vendor MODE SELECT fails");
  problem = refusal_problem(last_scsi_failure());
  host.check(problem.empty(), "mode pages: the vendor MODE SELECT is refused by the device", problem);

  // The caching page, which every disk has.
  constexpr std::uint8_t kCachingPage = 0x08;
  std::uint8_t caching[18] = {};
  host.check(scsi_mode_sense(request, caching, sizeof caching, kCachingPage, 0),
             "mode pages: a standard MODE SENSE is answered GOOD", describe(last_scsi_failure()));
  const std::uint8_t cdb[6] = {scsi_layout::kOpModeSense6, 0, kCachingPage, 0, 63, 0};
  const RawReply raw = raw_request(request.volume, cdb, true);
  host.check(raw.carried && raw.status == 0 && raw.moved >= 4 && raw.moved <= 63,
             "mode pages: the standard reply's length is the bytes moved", std::to_string(raw.moved));
  const std::size_t page_at = 4u + raw.data[3];
  host.check(raw.data[3] == 8 && page_at + 2 <= raw.moved && (raw.data[page_at] & 0x3F) == kCachingPage,
             "mode pages: the standard page follows the header and a block descriptor",
             hex(raw.data, raw.moved));
  // The page data proper, after the page's own two header bytes.
  host.check(page_at + 2 + sizeof caching <= raw.moved &&
                 std::memcmp(caching, raw.data + page_at + 2, sizeof caching) == 0,
             "mode pages: the page is taken from behind the block descriptor", hex(caching, sizeof caching));
  close_volume(request);

  host.check(has_medium(card.letter), "medium: the disk has its medium");
  request.volume = open_when_ready(card.letter);
  host.check(platform::drive_access().drive_geometry(request.volume), "medium: the geometry request answers");
  close_volume(request);

  // The card taken out of the reader, which stays: the drive is still
  // there and still answers INQUIRY, but has no medium.
  if (!host.request("eject", "disk")) return;
  host.check(eventually([&] { return !has_medium(card.letter); }), "medium: a reader without its card has none");
  host.check(platform::drive_access().drive_type(card.letter) == platform::DriveType::kRemovable,
             "medium: the reader without its card keeps its drive");
  request.volume = platform::drive_access().open_volume(card.letter);
  std::uint8_t inquiry[63] = {};
  host.check(request.volume != platform::kInvalidVolume && scsi_inquiry(request, inquiry),
             "medium: the reader without its card answers INQUIRY", describe(last_scsi_failure()));
  close_volume(request);
  if (!host.request("insert", "disk")) return;
  host.check(eventually([&] { return has_medium(card.letter); }), "medium: the card put back is found");
}

// A device the kernel has taken offline (as after errors) still opens and
// its SG_IO call still succeeds, but the host adapter's status says the
// command never reached it. Only root can set the state.
void offline_checks(Card& card) {
  const std::string state = "/sys/block/" + card.name + "/device/state";
  auto set_state = [&](const char* value) {
    std::ofstream out(state);
    out << value << "\n";
    out.flush();
    return static_cast<bool>(out);
  };
  ScsiRequest request;
  request.volume = open_when_ready(card.letter);
  if (!host.check(request.volume != platform::kInvalidVolume && set_state("offline"),
                  "offline: the device is taken offline"))
    return;
  constexpr std::uint8_t kUntouched = 0x5A;
  std::uint8_t inquiry[63];
  std::memset(inquiry, kUntouched, sizeof inquiry);
  host.check(!scsi_inquiry(request, inquiry), "offline: INQUIRY of an offline device fails");
  const ScsiFailure failure = last_scsi_failure();
  host.check(failure.call_failed && failure.transferred == 0, "offline: it fails as a link failure, moving nothing",
             describe(failure));
  host.check(inquiry[0] == kUntouched, "offline: the failed INQUIRY copies nothing");
  host.check(set_state("running"), "offline: the device is put back to work");
  host.check(scsi_inquiry(request, inquiry), "offline: INQUIRY is answered again", describe(last_scsi_failure()));
  close_volume(request);
}

// The recorder module and a bridge stand-in that records what it is sent,
// wired as the main window wires them.
class Modules {
 public:
  Modules() {
    dvr_.attach(&bridge_);
    dvr_.attach(&dvr_);
    bridge_.attach(&dvr_);
    bridge_.start_thread();
    dvr_.start_thread();
  }
  ~Modules() {
    bridge_.detach(&dvr_);
    dvr_.detach(&bridge_);
    dvr_.detach(&dvr_);
  }
  dvr_interface& dvr() { return dvr_; }
  link_test::RecordingModule& bridge() { return bridge_; }
  void send(std::int32_t id, const DeviceRecord& record) {
    bridge_.notify(id, make_payload_copy(&record, sizeof record));
  }

 private:
  dvr_interface dvr_;
  link_test::RecordingModule bridge_;
};

// The modules under a device monitor whose arrivals scan the drives and
// whose removals recheck them, as the window does. `look` runs in each
// callback first, on the monitor's thread, to see the drives as the module
// is about to.
class Wiring {
 public:
  using Look = std::function<void(bool arrival)>;

  // follow_mounts: also hear of changes of the mount table (off, only the
  // device's own events count: a pull unmounts the drive too).
  explicit Wiring(bool uevents, Look look = Look(), bool follow_mounts = true) : look_(std::move(look)) {
    platform::DeviceMonitor::Options options;
    options.use_uevent = uevents;
    options.poll_interval = 100ms;
    if (!follow_mounts) options.mount_changes = [] { return std::unique_ptr<platform::EventSource>(); };
    monitor_ = std::make_unique<platform::DeviceMonitor>(
        [this] {
          if (look_) look_(true);
          ++arrivals_;
          modules_.dvr().scan_drives();
        },
        [this] {
          if (look_) look_(false);
          ++removals_;
          modules_.dvr().recheck_drives();
        },
        options);
    monitor_->start();
  }
  ~Wiring() { monitor_->stop(); }

  platform::DeviceMonitor& monitor() { return *monitor_; }
  int arrivals() const { return arrivals_.load(); }
  int removals() const { return removals_.load(); }
  link_test::RecordingModule& bridge() { return modules_.bridge(); }
  dvr_interface& dvr() { return modules_.dvr(); }

 private:
  Look look_;
  Modules modules_;
  std::unique_ptr<platform::DeviceMonitor> monitor_;
  std::atomic<int> arrivals_{0};
  std::atomic<int> removals_{0};
};

using Source = platform::DeviceMonitor::Source;

std::string source_name(Source source) {
  switch (source) {
    case Source::kUdev: return "udev";
    case Source::kUevent: return "uevents";
    case Source::kPolling: return "polling";
    default: return "none";
  }
}

// Pulls the disk and plugs it back under a running device monitor, on the
// system's events (udev's where it runs, else the kernel's) or polling.
void pull_and_plug_checks(platform::LinuxDriveAccess& drives, Card& card, Source expected) {
  const bool uevents = expected != Source::kPolling;
  const std::string how = source_name(expected) + ": ";
  Wiring wiring(uevents, Wiring::Look(), false);
  host.check(!wiring.monitor().follows_mounts(), how + "the monitor hears of devices only");
  host.check(wiring.monitor().source() == expected, how + "the monitor listens where it should",
             source_name(wiring.monitor().source()));

  // A volume open across the pull: its requests must fail, not pass.
  const platform::VolumeHandle held = open_when_ready(card.letter);
  const int removals = wiring.removals();
  const std::uint8_t cdb[6] = {scsi_layout::kOpInquiry, 0, 0, 0, 63, 0};
  if (!host.request("unplug", "disk")) return;
  if (held != platform::kInvalidVolume) {
    // Gone from the bus, perhaps not yet from the kernel: then the call
    // succeeds and only the host adapter's status tells that the command
    // never arrived.
    const RawReply raw = raw_request(held, cdb, true);
    host.check(!raw.carried && raw.moved == 0, how + "a request on the device being pulled fails, moving nothing",
               "status " + std::to_string(raw.status) + ", " + std::to_string(raw.moved) + " bytes");
  }
  host.check(eventually([&] { return wiring.removals() > removals; }), how + "the pull reaches the recorder module");
  host.check(eventually([&] { return drives.device_name(card.letter).empty(); }), how + "the pulled drive's letter goes");
  if (held != platform::kInvalidVolume) {
    const RawReply raw = raw_request(held, cdb, true);
    host.check(!raw.carried && raw.moved == 0, how + "a request on the pulled device fails, moving nothing",
               "status " + std::to_string(raw.status) + ", " + std::to_string(raw.moved) + " bytes");
    host.check(!platform::drive_access().drive_geometry(held), how + "the geometry request on the pulled device fails");
    platform::drive_access().close_volume(held);
  }
  host.check(platform::drive_access().open_volume(card.letter) == platform::kInvalidVolume,
             how + "the pulled drive's volume does not open");
  host.check(!has_medium(card.letter), how + "the pulled drive has no medium");
  host.check(drives.drive_type(card.letter) == platform::DriveType::kNoRootDir, how + "the pulled drive has no root");

  const int arrivals = wiring.arrivals();
  const std::size_t from = wiring.bridge().size();
  if (!host.request("plug", "disk")) return;
  host.check(eventually([&] { return wiring.arrivals() > arrivals; }), how + "the plug reaches the recorder module");
  host.check(wiring.bridge().wait_for(MSG_DRIVE_CANDIDATE, card.letter, from, kPatience).has_value(),
             how + "the recorder module looks at the plugged drive's letter");
  Card again = find_card(drives, kCardModel);
  host.check(again.letter == card.letter, how + "the plugged drive gets its letter back",
             std::string(1, again.letter ? again.letter : '-'));
  if (!again.letter) return;
  ScsiRequest request;
  request.volume = open_when_ready(again.letter);
  std::uint8_t inquiry[63] = {};
  host.check(request.volume != platform::kInvalidVolume && scsi_inquiry(request, inquiry),
             how + "the plugged drive is read again", describe(last_scsi_failure()));
  close_volume(request);
  std::string root;
  eventually([&] { return !(root = drives.drive_root(again.letter)).empty(); });
  host.check(root == mount_point_of(again.name), how + "the plugged drive's root is found again", shown(root));
  card = again;
}

int run_usb_disk() {
  auto drives = std::make_shared<platform::LinuxDriveAccess>();
  platform::ScopedDriveAccess use(drives);
  Card card = find_card(*drives, kCardModel);
  if (!host.check(card.letter != 0, "scan: the USB disk has a drive letter")) return 1;
  scan_checks(*drives, card);
  identification_checks(card);
  mode_page_checks(card);
  if (::getuid() == 0) offline_checks(card);
  pull_and_plug_checks(*drives, card, Source::kUevent);
  pull_and_plug_checks(*drives, card, Source::kPolling);
  return host.failures() == 0 ? 0 : 1;
}

// --------------------------------------------------------------------------
// A desktop that makes a plugged drive usable late: guest/udev.sh gives the
// node its group and mode some 200 ms after the kernel's event and mounts the
// drive later still (the step sets the delays). The user can open the node
// only then, and the drive has its root only once mounted.

// What the monitor's callbacks saw of the card while they ran.
struct Sighting {
  bool arrival;
  bool opens;
  std::string root;
  std::size_t bridge_size;  // messages the bridge had by then
};

// Pulls and plugs the card with the monitor on the system's events (udev's
// where it runs, else the kernel's) or polling, and looks at what the
// callbacks see.
void late_desktop_checks(platform::LinuxDriveAccess& drives, const Card& card, Source expected) {
  const bool uevents = expected != Source::kPolling;
  const std::string how = source_name(expected) + ": ";
  std::mutex lock;
  std::vector<Sighting> seen;
  // The callbacks look only once watching is set, after the pointer is.
  std::atomic<bool> watching{false};
  Wiring* wiring_of_look = nullptr;
  Wiring wiring(uevents, [&](bool arrival) {
    if (!watching.load()) return;
    const platform::VolumeHandle volume = platform::drive_access().open_volume(card.letter);
    if (volume != platform::kInvalidVolume) platform::drive_access().close_volume(volume);
    Sighting sighting{arrival, volume != platform::kInvalidVolume, drives.drive_root(card.letter),
                      wiring_of_look ? wiring_of_look->bridge().size() : 0};
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(sighting);
  });
  wiring_of_look = &wiring;
  host.check(wiring.monitor().source() == expected, how + "the monitor listens where it should",
             source_name(wiring.monitor().source()));
  auto any = [&](const std::function<bool(const Sighting&)>& match) {
    std::lock_guard<std::mutex> hold(lock);
    for (const Sighting& s : seen)
      if (match(s)) return std::optional<Sighting>(s);
    return std::optional<Sighting>();
  };

  if (!host.request("unplug", "disk")) return;
  eventually([&] { return drives.device_name(card.letter).empty(); });
  watching = true;
  if (!host.request("plug", "disk")) return;
  host.check(eventually([&] { return any([](const Sighting& s) { return s.arrival; }).has_value(); }),
             how + "the plug reaches the recorder module");
  // An arrival the module can act on: the user can open the node by then.
  std::optional<Sighting> usable;
  eventually([&] { return (usable = any([](const Sighting& s) { return s.arrival && s.opens; })).has_value(); });
  host.check(usable.has_value(), how + "an arrival comes once the user can open the node");
  if (usable)
    host.check(wiring.bridge().wait_for(MSG_DRIVE_CANDIDATE, card.letter, usable->bridge_size, kPatience).has_value(),
               how + "the recorder module then looks at the drive");
  // The mount comes after every event of the plug: the module must hear of
  // it to find the drive's root (and decide its kind again).
  const std::string point = mount_point_of(card.name);
  host.check(eventually([&] { return any([&](const Sighting& s) { return s.root == point; }).has_value(); }),
             how + "the module is told once the drive is mounted, and its root is there");
  watching = false;
  std::string root;
  eventually([&] { return !(root = drives.drive_root(card.letter)).empty(); });
}

int run_late_desktop() {
  auto drives = std::make_shared<platform::LinuxDriveAccess>();
  platform::ScopedDriveAccess use(drives);
  Card card = find_card(*drives, kCardModel);
  if (!host.check(card.letter != 0, "scan: the USB disk has a drive letter")) return 1;
  late_desktop_checks(*drives, card, Source::kUevent);
  late_desktop_checks(*drives, card, Source::kPolling);
  return host.failures() == 0 ? 0 : 1;
}

// With udev running, its events are taken, and they come once it has given
// the node its group.
int run_udev() {
  auto drives = std::make_shared<platform::LinuxDriveAccess>();
  platform::ScopedDriveAccess use(drives);
  Card card = find_card(*drives, kCardModel);
  if (!host.check(card.letter != 0, "scan: the USB disk has a drive letter")) return 1;
  pull_and_plug_checks(*drives, card, Source::kUdev);
  late_desktop_checks(*drives, card, Source::kUdev);
  return host.failures() == 0 ? 0 : 1;
}

// --------------------------------------------------------------------------
// A recorder whose card the desktop mounts only after it came: a scsi_debug
// disk whose INQUIRY vendor field is the vendor word ended by a zero, which
// the recorder module takes for a recorder, its card holding the four marker
// files. Once mounted, the files make it a recorder that is only tracked.
// Root only: the disk is plugged through the module's sysfs.

constexpr const char* kRecorderModel = "RECORDER";
constexpr const char* kScsiDebugHosts = "/sys/bus/pseudo/drivers/scsi_debug/add_host";
constexpr const char* kTrackedImage = "/opt/brelvo/share/tracked-recorder.img";
// What guest/udev.sh reads before it handles an event.
constexpr const char* kStandInSettings = "/run/brelvo/udev";

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text << "\n";
  out.flush();
  return static_cast<bool>(out);
}

// Copies an image onto a block device, all of it on the device when this
// returns.
bool write_image(const std::string& image, const std::string& device) {
  std::ifstream in(image, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
  const int fd = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
  if (bytes.empty() || fd < 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return done == bytes.size() && synced;
}

// The same recorder with its card's lock switch on, left unmounted: found,
// connected and read as any other, and a write fails and is reported.
void locked_recorder_checks(platform::LinuxDriveAccess& drives) {
  write_text(kStandInSettings, "MOUNT=0");
  const bool locked = write_text("/sys/bus/pseudo/drivers/scsi_debug/wp", "1") ||
                      write_text("/sys/module/scsi_debug/parameters/wp", "1");
  if (!host.check(locked, "locked: the recorder's card is write-protected")) return;
  Wiring wiring(true);
  const std::size_t from = wiring.bridge().size();
  if (!host.check(write_text(kScsiDebugHosts, "1"), "locked: the recorder is plugged")) return;
  Card card = find_card(drives, kRecorderModel);
  if (!host.check(card.letter != 0, "locked: the recorder has a drive letter")) return;
  host.check(first_line("/sys/block/" + card.name + "/ro") == "1", "locked: the kernel sees the card write-protected");
  host.check(wiring.bridge().wait_for(MSG_DEVICE_CONNECT, card.letter, from, kPatience).has_value(),
             "locked: the write-protected recorder is found and connected");
  host.check(wiring.bridge().wait_for(MSG_CONNECTED, card.letter, from, kPatience).has_value(),
             "locked: the write-protected recorder has its medium");
  host.check(wiring.bridge().wait_for(MSG_READ_ALL, card.letter, from, kPatience).has_value(),
             "locked: the write-protected recorder is read");
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(card.letter);
  std::memset(record.settings, 0x33, sizeof record.settings);
  put_sync_tag(record, 0x0A0B0C0D);
  const std::size_t written = wiring.bridge().size();
  wiring.bridge().notify(MSG_WRITE_SETTINGS, make_payload_copy(&record, sizeof record));
  host.check(wiring.bridge().wait_for(MSG_WRITE_FAILED, card.letter, written, kPatience).has_value(),
             "locked: a settings write fails and is reported as failed");
  write_text(kScsiDebugHosts, "-1");
  host.check(eventually([&] { return drives.device_name(card.letter).empty(); }), "locked: the recorder is pulled");
  write_text("/sys/bus/pseudo/drivers/scsi_debug/wp", "0") || write_text("/sys/module/scsi_debug/parameters/wp", "0");
}

int run_recorder_disk() {
  auto drives = std::make_shared<platform::LinuxDriveAccess>();
  platform::ScopedDriveAccess use(drives);
  // The card gets its files while nothing looks (nor mounts it), then the
  // disk goes again.
  write_text(kStandInSettings, "MOUNT=0");
  if (!host.check(write_text(kScsiDebugHosts, "1"), "setup: the recorder's disk is plugged")) return 1;
  Card card = find_card(*drives, kRecorderModel);
  if (!host.check(card.letter != 0, "setup: the recorder's disk has a drive letter")) return 1;
  host.check(write_image(kTrackedImage, "/dev/" + card.name), "setup: its card gets the four marker files");
  host.check(write_text(kScsiDebugHosts, "-1") &&
                 eventually([&] { return drives->device_name(card.letter).empty(); }),
             "setup: the recorder's disk is pulled");

  // The desktop mounts the card a second after the disk came.
  write_text(kStandInSettings, "MOUNT_DELAY=1");
  Wiring wiring(true);
  const std::size_t from = wiring.bridge().size();
  if (!host.check(write_text(kScsiDebugHosts, "1"), "plug: the recorder is plugged")) return 1;
  card = find_card(*drives, kRecorderModel);
  if (!host.check(card.letter != 0, "plug: the recorder has a drive letter")) return 1;
  host.check(is_recorder_drive(card.letter), "plug: the disk is taken for a recorder");
  host.check(wiring.bridge().wait_for(MSG_DEVICE_CONNECT, card.letter, from, kPatience).has_value(),
             "plug: before its card is mounted the recorder is connected");
  eventually([&] { return !(card.root = drives->drive_root(card.letter)).empty(); });
  host.check(card.root == mount_point_of(card.name), "mount: the recorder's root is its mount point", shown(card.root));
  host.check(wiring.bridge().wait_for(MSG_DEVICE_REMOVED, card.letter, from, kPatience).has_value(),
             "mount: its marker files, seen once mounted, end its connection");
  host.check(eventually([&] { return wiring.dvr().drives().Find(card.letter).kind == kDriveKindTracked; }),
             "mount: the recorder module tracks it as a recorder with marker files");

  const std::size_t pulled = wiring.bridge().size();
  host.check(write_text(kScsiDebugHosts, "-1"), "pull: the recorder is pulled");
  host.check(eventually([&] { return !wiring.dvr().drives().Contains(card.letter); }),
             "pull: the recorder module forgets the tracked recorder");
  const auto ids = wiring.bridge().ids(pulled, card.letter);
  host.check(std::find(ids.begin(), ids.end(), MSG_DEVICE_REMOVED) == ids.end(),
             "pull: a tracked recorder's pull tells the window nothing");
  locked_recorder_checks(*drives);
  ::unlink(kStandInSettings);
  return host.failures() == 0 ? 0 : 1;
}

// --------------------------------------------------------------------------
// A card with its lock switch on: QEMU's read-only disk.

constexpr const char* kLockedModel = "LOCKED CARD";
constexpr const char* kLockedFile = "LOCKED.TXT";

int run_locked_card() {
  auto drives = std::make_shared<platform::LinuxDriveAccess>();
  platform::ScopedDriveAccess use(drives);
  Card card = find_card(*drives, kLockedModel);
  if (!host.check(card.letter != 0, "scan: the locked card has a drive letter")) return 1;
  host.check(first_line("/sys/block/" + card.name + "/ro") == "1", "scan: the kernel sees the card write-protected");
  host.check(drives->drive_type(card.letter) == platform::DriveType::kRemovable, "scan: the drive is removable");
  eventually([&] { return !(card.root = drives->drive_root(card.letter)).empty(); });
  host.check(card.root == mount_point_of(card.name), "scan: the drive root is its mount point", shown(card.root));
  host.check(drives->root_file_exists(card.letter, kLockedFile), "scan: a file in the drive's root is found");

  ScsiRequest request;
  request.volume = open_when_ready(card.letter);
  if (!host.check(request.volume != platform::kInvalidVolume, "open: the volume of the locked card opens")) return 1;
  std::uint8_t inquiry[63] = {};
  host.check(scsi_inquiry(request, inquiry), "read: INQUIRY is answered", describe(last_scsi_failure()));
  host.check(std::string(reinterpret_cast<const char*>(inquiry + 16), 11) == kLockedModel, "read: the product is the locked card's");
  std::uint8_t caching[18] = {};
  host.check(scsi_mode_sense(request, caching, sizeof caching, 0x08, 0), "read: a MODE SENSE is answered",
             describe(last_scsi_failure()));
  std::uint8_t settings[kSettingsPageLength];
  std::memset(settings, 0x22, sizeof settings);
  host.check(!scsi_mode_select(request, kSettingsPageLength, settings, kPageSettings), "write: a MODE SELECT fails");
  const ScsiFailure failure = last_scsi_failure();
  host.check(failure.transferred == 0, "write: the failed MODE SELECT moved nothing", describe(failure));
  close_volume(request);
  host.check(has_medium(card.letter), "medium: the locked card has its medium");

  // Through the recorder module: the failed write is reported to the window.
  Modules modules;
  DeviceRecord record{};
  record.drive_letter = static_cast<std::uint8_t>(card.letter);
  std::memset(record.settings, 0x22, sizeof record.settings);
  constexpr SyncTag kTag = 0x01020304;
  put_sync_tag(record, kTag);
  const std::size_t from = modules.bridge().size();
  modules.send(MSG_WRITE_SETTINGS, record);
  const auto failed = modules.bridge().wait_for(MSG_WRITE_FAILED, card.letter, from, kPatience);
  host.check(failed.has_value(), "write: the recorder module reports the write as failed");
  if (failed) {
    const auto payload = modules.bridge().at(*failed).payload;
    host.check(payload.size() >= 2 && payload[1] == (kTag & 0xFF), "write: the failure names the sync");
  }
  const auto ids = modules.bridge().ids(from, card.letter);
  host.check(std::find(ids.begin(), ids.end(), MSG_NO_MEDIUM) == ids.end(),
             "write: the locked card is not taken for a card gone");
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
  if (what == "locked-card") return run_locked_card();
  if (what == "late-desktop") return run_late_desktop();
  if (what == "udev") return run_udev();
  if (what == "recorder-disk") return run_recorder_disk();
  host.check(false, "guest: known checks", "no checks named " + what);
  return 2;
}
