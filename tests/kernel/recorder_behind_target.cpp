// Runs inside the test machine, started as root: puts a simulated recorder
// behind the kernel's user-space SCSI target (target_core_user over tcm_loop,
// set up through configfs), then drives the recorder module through the
// kernel's sd driver and SG_IO with the real Linux backend: identification,
// the full read, settings, clock and schedule writes with their read-backs,
// refused writes, a recorder without its card, and pulls and plugs (the LUN
// unlinked and linked again) seen by the device monitor's events and by its
// polling fallback. With --user the checks run as that user; the target is
// still set up, pulled and plugged as root.
// One "PASS <check>" or "FAIL <check>: <why>" line per check goes to
// $BRELVO_HOST_TTY (else stdout); exits 1 on any fail.

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/dvr_interface.h"
#include "device/scsi.h"
#include "platform/device_monitor.h"
#include "platform/drive_access.h"
#include "platform/linux_drive_access.h"
#include "platform/local_time.h"
#include "platform/simulated_recorder.h"
#include "tests/kernel/tcmu_recorder.h"
#include "tests/link/recording_module.h"

namespace {

using link_test::Received;
using link_test::RecordingModule;
using platform::SimulatedRecorder;
using Block = SimulatedRecorder::Block;

// The machine is emulated: give the kernel time, a wait ends as soon as its
// message is there.
constexpr std::chrono::milliseconds kWait{30000};
// A plugged recorder is connected within a second or two.
constexpr std::chrono::milliseconds kConnectWait{10000};

const std::string kConfigfs = "/sys/kernel/config";
const std::string kTargetCore = kConfigfs + "/target/core/user_0/recorder";
const std::string kLoopback = kConfigfs + "/target/loopback/naa.50014059e5ab0001";
const std::string kTpg = kLoopback + "/tpgt_1";
const std::string kLun = kTpg + "/lun/lun_0";
const std::string kLunLink = kLun + "/recorder";
constexpr std::size_t kDiskBytes = 1 << 20;

int failures = 0;
std::FILE* host = nullptr;  // the harness's line, else stdout
std::string who = "recorder behind the kernel's SCSI target";

void report(bool ok, const std::string& check, const std::string& detail = std::string()) {
  std::string line = std::string(ok ? "PASS " : "FAIL ") + who + ": " + check;
  if (!ok) line += ": " + (detail.empty() ? std::string("failed") : detail);
  std::fprintf(host, "%s\n", line.c_str());
  std::fflush(host);
  if (host != stdout) {
    // The console keeps the detail of passes too, for the log.
    std::printf("%s%s%s\n", line.c_str(), ok && !detail.empty() ? " -- " : "",
                ok ? detail.c_str() : "");
    std::fflush(stdout);
  }
  if (!ok) ++failures;
}

bool write_file(const std::string& path, const std::string& text, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int saved = errno;
  if (std::fclose(f) != 0 || !written) {
    error = path + ": " + std::strerror(written ? errno : saved);
    return false;
  }
  return true;
}

std::string read_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool make_folder(const std::string& path, std::string& error) {
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  error = path + ": " + std::strerror(errno);
  return false;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(dir);
  }
  return names;
}

// The uio device of our target_core_user device ("uio0"), empty if none.
std::string find_uio() {
  for (const std::string& name : entries("/sys/class/uio"))
    if (read_line("/sys/class/uio/" + name + "/name").rfind("tcm-user/0/recorder/", 0) == 0)
      return name;
  return std::string();
}

// The backing device and its fabric path, up to the point where the LUN is linked.
bool set_up_target(std::string& uio, std::string& error) {
  if (::access((kConfigfs + "/target").c_str(), F_OK) != 0 &&
      ::mount("none", kConfigfs.c_str(), "configfs", 0, nullptr) != 0 && errno != EBUSY) {
    error = "mount configfs: " + std::string(std::strerror(errno));
    return false;
  }
  if (!make_folder(kConfigfs + "/target/core/user_0", error) || !make_folder(kTargetCore, error))
    return false;
  if (!write_file(kTargetCore + "/control",
                  "dev_config=brelvo/recorder,dev_size=" + std::to_string(kDiskBytes), error) ||
      !write_file(kTargetCore + "/enable", "1", error))
    return false;
  uio = find_uio();
  if (uio.empty()) {
    error = "no uio device for the target";
    return false;
  }
  // The loopback port, its initiator (the nexus) and the LUN's folder.
  return make_folder(kConfigfs + "/target/loopback", error) && make_folder(kLoopback, error) &&
         make_folder(kTpg, error) && write_file(kTpg + "/nexus", "naa.50014059e5ab0002", error) &&
         make_folder(kLun, error);
}

bool plug_lun(std::string& error) {
  if (::symlink(kTargetCore.c_str(), kLunLink.c_str()) == 0) return true;
  error = "link " + kLunLink + ": " + std::strerror(errno);
  return false;
}

bool pull_lun(std::string& error) {
  if (::unlink(kLunLink.c_str()) == 0) return true;
  error = "unlink " + kLunLink + ": " + std::strerror(errno);
  return false;
}

// Takes the target's configfs tree down again, so a later run can set it up.
bool take_down_target(std::string& error) {
  for (const std::string& folder : {kLun, kTpg, kLoopback}) {
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT) {
      error = "rmdir " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool remove_backstore(std::string& error) {
  if (::rmdir(kTargetCore.c_str()) != 0 && errno != ENOENT) {
    error = "rmdir " + kTargetCore + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Carries out the configfs changes of pulls and plugs with root's rights
// while the checks run as the user: credentials belong to a thread, and this
// one was started before the checks' thread gave them up.
class RootHelper {
 public:
  using Job = std::function<bool(std::string&)>;
  RootHelper() : thread_([this] { run(); }) {}
  ~RootHelper() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  bool call(const Job& job, std::string& error) {
    std::unique_lock<std::mutex> hold(lock_);
    job_ = &job;
    done_ = false;
    cv_.notify_all();
    cv_.wait(hold, [this] { return done_; });
    error = error_;
    return result_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      cv_.wait(hold, [this] { return quit_ || job_ != nullptr; });
      if (job_ == nullptr) return;
      const Job* job = job_;
      job_ = nullptr;
      std::string error;
      hold.unlock();
      const bool result = (*job)(error);
      hold.lock();
      result_ = result;
      error_ = error;
      done_ = true;
      cv_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable cv_;
  const Job* job_ = nullptr;
  bool done_ = false, quit_ = false, result_ = false;
  std::string error_;
  std::thread thread_;
};

RootHelper* root_helper = nullptr;

bool as_root(const RootHelper::Job& job, std::string& error) {
  return root_helper != nullptr ? root_helper->call(job, error) : job(error);
}

// Gives up root on the calling thread alone (the raw calls: glibc's wrappers
// change every thread of the process). Threads it starts afterwards inherit
// the user's credentials.
bool become_user(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, std::string& error) {
  if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0 ||
      ::syscall(SYS_setresgid, gid, gid, gid) != 0 || ::syscall(SYS_setresuid, uid, uid, uid) != 0) {
    error = std::string("giving up root: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Whether the block device behind a letter is the disk of tcm_loop.
bool behind_target(char letter) {
  // The letters as the recorder module's drive access gives them.
  const auto access = platform::current_drive_access();
  auto* linux_drives = dynamic_cast<platform::LinuxDriveAccess*>(access.get());
  if (linux_drives == nullptr) return false;
  const std::string name = linux_drives->device_name(letter);
  if (name.empty()) return false;
  char real[PATH_MAX];
  if (::realpath(("/sys/block/" + name).c_str(), real) == nullptr) return false;
  return std::strstr(real, "tcm_loop") != nullptr;
}

Block block_of(std::uint8_t fill, std::uint8_t index) {
  Block b;
  b.fill(fill);
  b[0] = 3;  // one-hour slots, three blocks
  b[1] = index;
  return b;
}

template <std::size_t N>
bool same(const std::uint8_t (&a)[N], const std::array<std::uint8_t, N>& b) {
  return std::memcmp(a, b.data(), N) == 0;
}

std::string hex(const std::uint8_t* p, std::size_t n) {
  std::string out;
  char byte[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", p[i]);
    out += byte;
  }
  return out;
}

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

SimulatedRecorder::ClockPage clock_page(std::uint32_t time, std::int32_t offset) {
  SimulatedRecorder::ClockPage page{};
  for (int i = 0; i < 4; ++i) {
    page[i] = static_cast<std::uint8_t>(time >> (8 * i));
    page[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset) >> (8 * i));
  }
  return page;
}

// The recorder module wired as the main window wires it, the device monitor
// raising its scans and rechecks.
class Program {
 public:
  Program() {
    dvr.attach(&bridge);
    dvr.attach(&dvr);
    bridge.attach(&dvr);
    bridge.start_thread();
    dvr.start_thread();
  }
  ~Program() {
    monitor.reset();
    bridge.detach(&dvr);
    dvr.detach(&bridge);
    dvr.detach(&dvr);
  }

  bool watch(bool uevents) {
    monitor.reset();
    platform::DeviceMonitor::Options options;
    options.use_uevent = uevents;
    options.poll_interval = std::chrono::milliseconds(100);
    monitor = std::make_unique<platform::DeviceMonitor>([this] { dvr.scan_drives(); },
                                                        [this] { dvr.recheck_drives(); }, options);
    if (!monitor->start()) return false;
    return monitor->source() == (uevents ? platform::DeviceMonitor::Source::kUevent
                                         : platform::DeviceMonitor::Source::kPolling);
  }

  void send(std::int32_t id, const DeviceRecord& r) { bridge.notify(id, make_payload_copy(&r, sizeof r)); }

  std::optional<Received> wait(std::int32_t id, char letter, std::size_t from) {
    auto at = bridge.wait_for(id, letter, from, kWait);
    if (!at) return std::nullopt;
    return bridge.at(*at);
  }

  // Sends a request and waits for the full read it is followed by.
  std::optional<Received> read_after(std::int32_t id, const DeviceRecord& r) {
    const std::size_t from = bridge.size();
    send(id, r);
    return wait(MSG_DATA_READ, static_cast<char>(r.drive_letter), from);
  }

  std::optional<DeviceRecord> next_block(char letter, std::uint8_t index) {
    DeviceRecord r{};
    r.drive_letter = static_cast<std::uint8_t>(letter);
    r.schedule_packet[1] = index;
    auto read = read_after(MSG_READ_NEXT_BLOCK, r);
    if (!read) return std::nullopt;
    return read->record();
  }

  RecordingModule bridge;
  dvr_interface dvr;
  std::unique_ptr<platform::DeviceMonitor> monitor;
};

// What the checks' thread may do with the disks, for a failure's detail.
std::string disks_seen() {
  std::string out;
  for (const std::string& name : entries("/sys/block")) {
    if (read_line("/sys/block/" + name + "/removable") != "1") continue;
    const std::string node = "/dev/" + name;
    struct stat st;
    char line[160];
    if (::stat(node.c_str(), &st) != 0)
      std::snprintf(line, sizeof line, " %s: %s;", node.c_str(), std::strerror(errno));
    else
      std::snprintf(line, sizeof line, " %s: mode %o group %u, %s;", node.c_str(),
                    static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_gid),
                    ::access(node.c_str(), R_OK | W_OK) == 0 ? "usable" : std::strerror(errno));
    out += line;
  }
  return out.empty() ? " no removable disk" : out;
}

// Plugs the LUN and waits for the recorder module to connect and read it.
std::optional<Received> plug_and_read(Program& program, char& letter, const std::string& how) {
  const std::size_t from = program.bridge.size();
  std::string error;
  if (!as_root(plug_lun, error)) {
    report(false, how, error);
    return std::nullopt;
  }
  auto is_connect = [](const Received& r) { return r.id == MSG_CONNECTED; };
  auto connected = program.bridge.wait_match(is_connect, from, kConnectWait);
  const bool through_event = connected.has_value();
  if (!connected) {
    report(false, how, "no MSG_CONNECTED;" + disks_seen());
    // Tell a late device node from a recorder that cannot be reached at all:
    // the next device change scans again.
    const std::size_t later = program.bridge.size();
    program.dvr.scan_drives();
    connected = program.bridge.wait_match(is_connect, later, kConnectWait);
    report(connected.has_value(), "found by a scan after its arrival",
           connected ? "" : "no MSG_CONNECTED;" + disks_seen());
    if (!connected) return std::nullopt;
  }
  letter = program.bridge.at(*connected).letter();
  auto read = program.wait(MSG_DATA_READ, letter, *connected);
  report(read.has_value() && behind_target(letter), through_event ? how : "read once found by the later scan",
         std::string("drive ") + letter + (read ? "" : ", no full read"));
  return read;
}

bool pull(Program& program, char letter, const std::string& how) {
  const std::size_t from = program.bridge.size();
  std::string error;
  if (!as_root(pull_lun, error)) {
    report(false, how, error);
    return false;
  }
  const bool removed = program.wait(MSG_DEVICE_REMOVED, letter, from).has_value();
  report(removed, how, removed ? "" : "no MSG_DEVICE_REMOVED");
  return removed;
}

void run_checks(SimulatedRecorder& recorder) {
  Program program;
  const bool watching = program.watch(true);
  report(watching, "the device monitor listens to the kernel's events");
  if (!watching) return;
  program.dvr.scan_drives();  // as at start-up, before the recorder comes

  // Arrival and identification.
  char letter = 0;
  auto first = plug_and_read(program, letter, "plugged recorder found through a kernel event");
  if (!first) return;
  report(is_recorder_drive(letter), "identified by its INQUIRY data through SG_IO");
  const DeviceRecord r0 = first->record();
  // Byte 0 carries the module's tag of the last write.
  const bool info_ok = std::memcmp(r0.information + 1, recorder.info_page().data() + 1, 31) == 0;
  report(info_ok, "information page read", hex(r0.information, 32));

  // The full read.
  report(r0.time == 1700000000 && r0.utc_offset == 3600 && r0.daylight_saving == 0,
         "clock page read", std::to_string(r0.time) + " " + std::to_string(r0.utc_offset));
  report(same(r0.settings, recorder.settings()), "settings page read", hex(r0.settings, 48));
  report(same(r0.schedule_packet, block_of(0x11, 0)), "schedule block 0 read",
         hex(r0.schedule_packet, 48));
  for (std::uint8_t i : {1, 2}) {
    auto r = program.next_block(letter, i);
    report(r && same(r->schedule_packet, block_of(static_cast<std::uint8_t>(0x11 * (i + 1)), i)),
           "schedule block " + std::to_string(i) + " read",
           r ? hex(r->schedule_packet, 48) : "no read");
  }

  // Settings write and its read-back.
  DeviceRecord w{};
  w.drive_letter = static_cast<std::uint8_t>(letter);
  Block settings;
  settings.fill(0xFF);
  for (std::uint8_t i = 0; i < 22; ++i) settings[i] = static_cast<std::uint8_t>(i % 3);
  std::memcpy(w.settings, settings.data(), settings.size());
  put_sync_tag(w, 0x101);
  auto after = program.read_after(MSG_WRITE_SETTINGS, w);
  report(after && same(after->record().settings, settings) && recorder.settings() == settings &&
             after->stamp() == 0x101,
         "settings written and read back", after ? hex(after->record().settings, 48) : "no read");

  // Clock write and its read-back (the clock stands still, so exactly).
  DeviceRecord t{};
  t.drive_letter = static_cast<std::uint8_t>(letter);
  t.time = 1800000000;
  put_sync_tag(t, 0x102);
  after = program.read_after(MSG_WRITE_TIME, t);
  const auto held = recorder.clock_page();
  report(after && after->record().time == 1800000000 &&
             after->record().utc_offset == utc_offset_seconds() &&
             after->clock().write_tag == 0x102 && after->clock().written == 1800000000 &&
             get_u32(held.data()) == 1800000000u,
         "clock written and read back",
         after ? std::to_string(after->record().time) : std::string("no read"));

  // Schedule write, last block first, and its read-backs.
  const Block schedule[3] = {block_of(0x5A, 0), block_of(0x6B, 1), block_of(0x7C, 2)};
  {
    const std::size_t from = program.bridge.size();
    for (int block = 2; block >= 0; --block) {
      DeviceRecord s{};
      s.drive_letter = static_cast<std::uint8_t>(letter);
      std::memcpy(s.schedule_packet, schedule[block].data(), 48);
      put_sync_tag(s, 0x103);
      program.send(block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK, s);
    }
    auto read = program.wait(MSG_DATA_READ, letter, from);
    bool ok = read && same(read->record().schedule_packet, schedule[0]);
    for (std::uint8_t i : {1, 2}) {
      auto r = program.next_block(letter, i);
      ok = ok && r && same(r->schedule_packet, schedule[i]);
    }
    for (std::uint8_t i = 0; i < 3; ++i) ok = ok && recorder.schedule_block(i) == schedule[i];
    report(ok, "schedule written block by block and read back");
  }

  // The reply's length comes through the kernel as the recorder sent it:
  // header, page header and the 48 bytes.
  {
    ScsiRequest request{};
    std::uint8_t page[48] = {};
    const bool read = open_volume(request, letter) && scsi_mode_sense(request, page, 48, kPageSettings, 0);
    close_volume(request);
    const std::uint32_t moved = get_u32(request.buffer + scsi_layout::kDataTransferLength);
    report(read && moved == 4 + 2 + 48, "a MODE SENSE reply's length is the bytes the recorder sent",
           std::to_string(moved) + " bytes");
  }

  // A refused write: the recorder answers CHECK CONDITION with its sense.
  {
    recorder.inject_fault(SimulatedRecorder::Fault::kCheckCondition, true, kPageSettings);
    ScsiRequest request{};
    bool sent = open_volume(request, letter);
    const bool written = sent && scsi_mode_select(request, 48, settings.data(), kPageSettings);
    close_volume(request);
    const ScsiFailure failure = last_scsi_failure();
    report(sent && !written && !failure.call_failed && failure.status == 0x02 &&
               (failure.sense[2] & 0x0F) == 0x03 && failure.sense[12] == 0x0C,
           "a refused MODE SELECT comes back as CHECK CONDITION with its sense", describe(failure));

    ScsiRequest info{};
    sent = open_volume(info, letter);
    std::uint8_t page[32] = {};
    const bool info_written = sent && scsi_mode_select(info, 32, page, kPageInfo);
    close_volume(info);
    const ScsiFailure refused = last_scsi_failure();
    report(sent && !info_written && !refused.call_failed && refused.status == 0x02 &&
               (refused.sense[2] & 0x0F) == 0x05,
           "a write of the read-only page is refused as ILLEGAL REQUEST", describe(refused));

    recorder.inject_fault(SimulatedRecorder::Fault::kCheckCondition, true, kPageSettings);
    DeviceRecord f{};
    f.drive_letter = static_cast<std::uint8_t>(letter);
    Block other;
    other.fill(0x01);
    std::memcpy(f.settings, other.data(), other.size());
    put_sync_tag(f, 0x104);
    const std::size_t from = program.bridge.size();
    program.send(MSG_WRITE_SETTINGS, f);
    auto failed = program.wait(MSG_WRITE_FAILED, letter, from);
    report(failed && failed->payload.size() >= 2 && failed->payload[1] == 0x04 &&
               recorder.settings() == settings,
           "a refused settings write is reported as failed and changes nothing");
  }

  // Pulls and plugs through the kernel's events.
  if (!pull(program, letter, "pulled recorder (LUN unlinked) reported removed through a kernel event"))
    return;
  auto again = plug_and_read(program, letter, "re-plugged recorder found through a kernel event");
  report(again && same(again->record().settings, settings) &&
             same(again->record().schedule_packet, schedule[0]),
         "re-plugged recorder read again with what it holds");

  // A recorder plugged without its card: the kernel's disk has no medium,
  // and the recorder module reports it instead of reading.
  if (!pull(program, letter, "pulled before its card is taken out")) return;
  recorder.set_card_present(false);
  {
    const std::size_t from = program.bridge.size();
    std::string error;
    if (!as_root(plug_lun, error)) return report(false, "plugged without its card", error);
    auto no_medium = program.bridge.wait_match(
        [](const Received& r) { return r.id == MSG_NO_MEDIUM; }, from, kConnectWait);
    const bool read = program.bridge.wait_for(MSG_DATA_READ, 0, from, std::chrono::milliseconds(0)).has_value();
    report(no_medium && !read, "plugged without its card: no medium reported, nothing read",
           no_medium ? std::string(read ? "read all the same" : "") : "no MSG_NO_MEDIUM");
    if (no_medium) letter = program.bridge.at(*no_medium).letter();
  }
  recorder.set_card_present(true);
  if (!pull(program, letter, "pulled without its card, reported removed")) return;
  again = plug_and_read(program, letter, "plugged again with its card, found and read");
  if (!again) return;

  // And through the polling fallback.
  const bool polling = program.watch(false);
  report(polling, "the device monitor polls /sys/block instead");
  if (!polling) return;
  if (!pull(program, letter, "pulled recorder reported removed by polling")) return;
  again = plug_and_read(program, letter, "re-plugged recorder found by polling");
  report(again && same(again->record().settings, settings),
         "re-plugged recorder read again after polling");
}

// --user UID:GID:GROUP[,GROUP...] runs the checks as that user.
bool parse_user(const char* text, uid_t& uid, gid_t& gid, std::vector<gid_t>& groups) {
  char* end = nullptr;
  uid = static_cast<uid_t>(std::strtoul(text, &end, 10));
  if (*end != ':') return false;
  gid = static_cast<gid_t>(std::strtoul(end + 1, &end, 10));
  while (*end == ':' || *end == ',') {
    groups.push_back(static_cast<gid_t>(std::strtoul(end + 1, &end, 10)));
  }
  return *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
  host = stdout;
  if (const char* tty = std::getenv("BRELVO_HOST_TTY"))
    if (std::FILE* f = std::fopen(tty, "w")) host = f;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  const bool as_user = argc == 3 && std::strcmp(argv[1], "--user") == 0;
  if ((argc != 1 && !as_user) || (as_user && !parse_user(argv[2], uid, gid, groups))) {
    std::fprintf(stderr, "usage: %s [--user UID:GID:GROUP[,GROUP...]]\n", argv[0]);
    return 2;
  }
  if (as_user) who += ", as user " + std::to_string(uid);

  const auto started = std::chrono::steady_clock::now();
  SimulatedRecorder recorder("K53", "2.3.4");
  recorder.set_clock_running(false);  // read-backs compare exact times
  recorder.set_clock_page(clock_page(1700000000u, 3600));
  Block settings;
  settings.fill(0xFF);
  settings[0] = 2;
  recorder.set_settings(settings);
  for (std::uint8_t i = 0; i < 3; ++i)
    recorder.set_schedule_block(i, block_of(static_cast<std::uint8_t>(0x11 * (i + 1)), i));

  std::string uio, error;
  const bool ready = set_up_target(uio, error);
  report(ready, "target_core_user device over tcm_loop set up", ready ? uio : error);
  if (!ready) return 1;
  int commands = 0, simulated = 0;
  {
    kernel_test::TcmuRecorder handler(recorder, kDiskBytes);
    const std::size_t map_size = kernel_test::uio_map_size("/sys/class/uio/" + uio);
    const bool serving =
        map_size > 0 && handler.open("/dev/" + uio, map_size, error) && handler.start();
    report(serving, "command ring of /dev/" + uio + " mapped and served", error);
    if (!serving) return 1;

    {
      std::unique_ptr<RootHelper> helper;
      bool user_ok = true;
      if (as_user) {
        helper = std::make_unique<RootHelper>();
        root_helper = helper.get();
        // The checks run on a thread of their own, so main keeps root for the
        // teardown once they end.
        std::thread checks([&] {
          user_ok = become_user(uid, gid, groups, error) && ::geteuid() == uid;
          report(user_ok, "checks run without root", error);
          if (user_ok) run_checks(recorder);
        });
        checks.join();
        root_helper = nullptr;
      } else {
        run_checks(recorder);
      }
    }

    std::string ignored;
    pull_lun(ignored);
    const bool down = take_down_target(error);
    handler.stop();
    commands = handler.commands();
    simulated = handler.simulator_commands();
    report(down, "target taken down", error);
  }
  error.clear();
  report(remove_backstore(error), "backstore removed", error);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started).count();
  std::printf("%s: %d commands (%d to the simulator), %lld ms, %d failed\n", who.c_str(), commands,
              simulated, static_cast<long long>(ms), failures);
  return failures == 0 ? 0 : 1;
}
