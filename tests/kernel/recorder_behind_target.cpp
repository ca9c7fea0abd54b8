// Runs inside the test machine as root: puts a simulated recorder behind the
// kernel's user-space SCSI target (target_core_user over tcm_loop, set up
// through configfs), then drives the recorder module through the kernel's sd
// driver and SG_IO with the real Linux backend: identification, the full
// read, settings, clock and schedule writes with their read-backs, a refused
// write, and pulls and plugs (the LUN unlinked and linked again) seen by the
// device monitor's kernel events and by its polling fallback.
// Prints one "pass: ..." or "fail: ..." line per check; exits 1 on any fail.

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

const std::string kConfigfs = "/sys/kernel/config";
const std::string kTargetCore = kConfigfs + "/target/core/user_0/recorder";
const std::string kLoopback = kConfigfs + "/target/loopback/naa.50014059e5ab0001";
const std::string kTpg = kLoopback + "/tpgt_1";
const std::string kLun = kTpg + "/lun/lun_0";
const std::string kLunLink = kLun + "/recorder";
constexpr std::size_t kDiskBytes = 1 << 20;

int failures = 0;

void report(bool ok, const std::string& check, const std::string& detail = std::string()) {
  std::printf("%s: recorder behind the kernel's SCSI target: %s%s%s\n", ok ? "pass" : "fail",
              check.c_str(), detail.empty() ? "" : " -- ", detail.c_str());
  std::fflush(stdout);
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
  return make_folder(kConfigfs + "/target/loopback", error) && make_folder(kLoopback, error) && make_folder(kTpg, error) &&
         write_file(kTpg + "/nexus", "naa.50014059e5ab0002", error) &&
         make_folder(kTpg + "/lun", error) &&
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

// Whether the block device behind a letter is the disk of tcm_loop.
bool behind_target(char letter) {
  platform::LinuxDriveAccess linux_drives;
  const std::string name = linux_drives.device_name(letter);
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

// Plugs the LUN and waits for the recorder module to connect and read it.
std::optional<Received> plug_and_read(Program& program, char& letter, const std::string& how) {
  const std::size_t from = program.bridge.size();
  std::string error;
  if (!plug_lun(error)) {
    report(false, how, error);
    return std::nullopt;
  }
  auto connected = program.bridge.wait_match(
      [](const Received& r) { return r.id == MSG_CONNECTED; }, from, kWait);
  if (!connected) {
    report(false, how, "no MSG_CONNECTED");
    return std::nullopt;
  }
  letter = program.bridge.at(*connected).letter();
  auto read = program.wait(MSG_DATA_READ, letter, *connected);
  report(read.has_value() && behind_target(letter), how,
         std::string("drive ") + letter + (read ? "" : ", no full read"));
  return read;
}

bool pull(Program& program, char letter, const std::string& how) {
  const std::size_t from = program.bridge.size();
  std::string error;
  if (!pull_lun(error)) {
    report(false, how, error);
    return false;
  }
  const bool removed = program.wait(MSG_DEVICE_REMOVED, letter, from).has_value();
  report(removed, how, removed ? "" : "no MSG_DEVICE_REMOVED");
  return removed;
}

void run_checks(SimulatedRecorder& recorder) {
  Program program;
  if (!program.watch(true)) {
    report(false, "the device monitor hears the kernel's events");
    return;
  }
  program.dvr.scan_drives();  // as at start-up, before the recorder comes

  // Arrival and identification.
  char letter = 0;
  auto first = plug_and_read(program, letter, "plugged recorder found through a kernel event");
  if (!first) return;
  report(is_recorder_drive(letter), "identified by its INQUIRY data through SG_IO");
  const DeviceRecord r0 = first->record();
  const bool info_ok = same(r0.information, recorder.info_page()) ||
                       std::memcmp(r0.information + 1, recorder.info_page().data() + 1, 31) == 0;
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

  // And through the polling fallback.
  if (!program.watch(false)) {
    report(false, "the device monitor polls /sys/block");
    return;
  }
  if (!pull(program, letter, "pulled recorder reported removed by polling")) return;
  again = plug_and_read(program, letter, "re-plugged recorder found by polling");
  report(again && same(again->record().settings, settings),
         "re-plugged recorder read again after polling");
}

}  // namespace

int main() {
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
  kernel_test::TcmuRecorder handler(recorder, kDiskBytes);
  const std::size_t map_size = kernel_test::uio_map_size("/sys/class/uio/" + uio);
  const bool serving = map_size > 0 && handler.open("/dev/" + uio, map_size, error) && handler.start();
  report(serving, "command ring of /dev/" + uio + " mapped and served", error);
  if (!serving) return 1;

  run_checks(recorder);

  std::string ignored;
  pull_lun(ignored);
  handler.stop();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started).count();
  std::printf("recorder behind the kernel's SCSI target: %d commands (%d to the simulator), "
              "%lld ms, %d failed\n",
              handler.commands(), handler.simulator_commands(), static_cast<long long>(ms), failures);
  return failures == 0 ? 0 : 1;
}
